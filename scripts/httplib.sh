# Puts cpp-httplib's single header, from Debian's own source package with Debian's patches,
# into BUILD_DIR/_deps/prefix/include, and its licence into share/doc/cpp-httplib: Debian's
# binary package is a shared library built with OpenSSL and zlib, and the live page's server
# wants neither. The header is the same for every target, so no toolchain is involved.
# Sourced by setup.sh; run on its own it needs setup.sh too.
# Usage: build_httplib BUILD_DIR

[ "$(type -t fetch_debian_source)" = function ] ||
    source "$(dirname "${BASH_SOURCE[0]}")/geographiclib.sh"

build_httplib() {
    local deps="$1/_deps"
    local prefix="$deps/prefix"
    local recipe
    recipe=$(deps_recipe "" "header only")
    deps_current "$deps" httplib include/httplib.h "$recipe" &&
        [ -f "$prefix/share/doc/cpp-httplib/LICENSE" ] && return 0
    install_missing dpkg-dev
    fetch_debian_source "$deps" httplib cpp-httplib httplib.h
    echo "Putting cpp-httplib's header into $prefix"
    mkdir -p "$prefix/include" "$prefix/share/doc/cpp-httplib"
    cp "$deps/httplib-src/httplib.h" "$prefix/include/httplib.h"
    cp "$deps/httplib-src/LICENSE" "$prefix/share/doc/cpp-httplib/LICENSE"
    # Which Debian version it came from, for the notice that ships with the binaries.
    dpkg-parsechangelog -l "$deps/httplib-src/debian/changelog" -S Version \
        >"$prefix/share/doc/cpp-httplib/debian-version"
    deps_record "$deps" httplib "$recipe"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    source "$ROOT/scripts/setup.sh"
    [ $# -eq 1 ] || { echo "usage: httplib.sh BUILD_DIR" >&2; exit 2; }
    build_httplib "$1"
fi
