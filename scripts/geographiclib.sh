# Builds GeographicLib as a static library from Debian's own source package, into
# BUILD_DIR/_deps/prefix: portable/ wraps the math calls at link time, and the linker wraps
# only what is linked statically. The source is fetched once per build folder and kept.
# Sourced by setup.sh; run on its own it needs setup.sh too.
# Usage: build_geographiclib BUILD_DIR [cmake arguments, e.g. the toolchain...]

# apt-get source needs a deb-src entry; one for the archive this machine already uses.
add_source_entry() {
    if grep -qsE '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources ||
        grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list \
            /etc/apt/sources.list.d/*.list; then
        return 0
    fi
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    local entry
    # The first deb stanza that is not the security archive.
    entry=$(awk 'BEGIN { RS = ""; FS = "\n" }
        /(^|\n)Types:[^\n]*deb/ && !/Suites:[^\n]*-security/ {
            for (i = 1; i <= NF; i++)
                if ($i ~ /^(URIs|Suites|Components|Signed-By):/) print $i
            exit
        }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    if [ -n "$entry" ]; then
        echo "Adding a deb-src entry: /etc/apt/sources.list.d/rangeconv-src.sources"
        printf 'Types: deb-src\n%s\n' "$entry" |
            "${sudo[@]}" tee /etc/apt/sources.list.d/rangeconv-src.sources >/dev/null
    else
        # Older installations name their archive in one-line form.
        entry=$(grep -hE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list 2>/dev/null |
            grep -v -- '-security' | head -n 1 | sed -E 's/^[[:space:]]*deb/deb-src/')
        [ -n "$entry" ] || { echo "No Debian archive in /etc/apt to fetch sources from" >&2; return 1; }
        echo "Adding a deb-src entry: /etc/apt/sources.list.d/rangeconv-src.list"
        echo "$entry" | "${sudo[@]}" tee /etc/apt/sources.list.d/rangeconv-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update -qq
}

# Fetches Debian's source package PACKAGE (unpacked as PACKAGE-VERSION) into DEPS/NAME-src,
# unless a file MARKER is already there. Usage: fetch_debian_source DEPS NAME PACKAGE MARKER
fetch_debian_source() {
    local deps=$1 name=$2 package=$3 marker=$4
    local src="$deps/$name-src"
    [ -f "$src/$marker" ] && return 0
    add_source_entry
    mkdir -p "$deps"
    # Unpacked beside the cache and moved in whole, so a failed fetch leaves no half tree.
    local fetch="$deps/$name-fetch"
    rm -rf "$fetch"
    mkdir -p "$fetch"
    echo "Fetching Debian's $package source into $src"
    (cd "$fetch" && apt-get source -qq "$package") >"$deps/$name-fetch.log" 2>&1 || {
        cat "$deps/$name-fetch.log" >&2
        return 1
    }
    rm -rf "$src"
    mv "$fetch/$package"-*/ "$src"
    rm -rf "$fetch"
}

# What a dependency in DEPS/prefix is built with: its cmake arguments, the compiler flags and the
# text of the toolchain file named. Kept beside it, so that a build made otherwise (other flags,
# an edited toolchain, an older script) is made again rather than linked as it is.
# Usage: deps_recipe FLAGS [cmake arguments...]
deps_recipe() {
    echo "flags: $1"
    shift
    local arg
    for arg in "$@"; do
        echo "argument: $arg"
        case $arg in
        -DCMAKE_TOOLCHAIN_FILE=*) echo "toolchain: $(sha256sum <"${arg#*=}")" ;;
        esac
    done
}

# True when NAME in DEPS/prefix has its MARKER file and was built by RECIPE.
# Usage: deps_current DEPS NAME MARKER RECIPE
deps_current() {
    local prefix="$1/prefix"
    [ -f "$prefix/$3" ] && [ "$(cat "$prefix/.recipes/$2" 2>/dev/null)" = "$4" ]
}

# Usage: deps_record DEPS NAME RECIPE
deps_record() {
    mkdir -p "$1/prefix/.recipes"
    printf '%s\n' "$3" >"$1/prefix/.recipes/$2"
}

# Configures SOURCE afresh in DEPS/NAME-build (a cache would keep the last run's flags), builds
# TARGET (empty: everything) and installs COMPONENT (empty: everything) into DEPS/prefix; what it
# prints goes to DEPS/NAME-build.log, shown when a step fails.
# Usage: cmake_dependency DEPS NAME SOURCE TARGET COMPONENT [cmake arguments...]
cmake_dependency() {
    local deps=$1 name=$2 src=$3 target=$4 component=$5
    shift 5
    local build="$deps/$name-build"
    rm -rf "$build"
    {
        cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$deps/prefix" "$@" &&
            cmake --build "$build" ${target:+--target "$target"} --parallel "$(nproc)" &&
            cmake --install "$build" ${component:+--component "$component"}
    } >"$build.log" 2>&1 || {
        cat "$build.log" >&2
        return 1
    }
}

# The compiler may fuse a*b+c into one rounding where the source wrote two (GCC does on
# aarch64), which moves the last bits of the geodesics: never, on any target.
GEOGRAPHICLIB_FLAGS="-ffp-contract=off"

build_geographiclib() {
    local build_dir=$1
    shift
    local deps="$build_dir/_deps"
    local src="$deps/geographiclib-src" prefix="$deps/prefix"
    local recipe
    recipe=$(deps_recipe "$GEOGRAPHICLIB_FLAGS" "$@")
    deps_current "$deps" geographiclib lib/cmake/GeographicLib/geographiclib-config.cmake \
        "$recipe" && return 0
    install_missing cmake make dpkg-dev
    fetch_debian_source "$deps" geographiclib geographiclib CMakeLists.txt
    echo "Building the static GeographicLib into $prefix"
    CXXFLAGS="$GEOGRAPHICLIB_FLAGS" cmake_dependency "$deps" geographiclib "$src" \
        GeographicLib_STATIC "" -DBUILD_SHARED_LIBS=OFF -DBUILD_DOCUMENTATION=OFF \
        -DBUILD_MANPAGES=OFF -DCONVERT_WARNINGS_TO_ERRORS=OFF -DEXAMPLEDIR= -DBINDIR= -DSBINDIR= \
        -DMANDIR= -DDOCDIR= -DPKGDIR= "$@" || return 1
    deps_record "$deps" geographiclib "$recipe"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    source "$ROOT/scripts/setup.sh"
    [ $# -ge 1 ] || { echo "usage: geographiclib.sh BUILD_DIR [cmake arguments...]" >&2; exit 2; }
    build_geographiclib "$@"
fi
