#!/usr/bin/env bash
# The package on a station: builds the amd64 package when dist/deb/amd64 has none
# (scripts/package.sh), makes the Debian 12 root once (scripts/station_root.sh), builds the
# host's side of the tests (the converter the service's coverage is compared with, sbs-feed,
# sbs-log-gen) and runs the tests of label station, each in a booted container of its own.
# Needs root. Says how long each part took. Extra arguments go to ctest (-R kill, say).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
build_dir="$ROOT/build"

timed() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "station: $name took $((SECONDS - start)) s"
}

# debootstrap and systemd-nspawn on the host; python3 reads the page's JSON.
install_missing debootstrap systemd-container python3 "${BUILD_PACKAGES[@]}" "${WINDOW_PACKAGES[@]}"

if ! ls "$ROOT"/dist/deb/amd64/rangeconv_*_amd64.deb >/dev/null 2>&1; then
    timed "the amd64 package" "$ROOT/scripts/package.sh"
fi
ls "$ROOT"/dist/deb/amd64/rangeconv_*_amd64.deb >/dev/null 2>&1 || {
    echo "station: scripts/package.sh left no rangeconv_*_amd64.deb in dist/deb/amd64" >&2
    exit 1
}

build_host_side() {
    build_geographiclib "$build_dir"
    build_httplib "$build_dir"
    cmake -S "$ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_PREFIX_PATH="$build_dir/_deps/prefix" -DRANGECONV_WERROR=ON \
        -DRANGECONV_BUILD_TESTS=ON -DRANGECONV_STATION_TESTS=ON >/dev/null
    cmake --build "$build_dir" --parallel "$(($(nproc) < 6 ? $(nproc) : 6))" \
        --target rangeconv sbs-feed sbs-log-gen
}
timed "the host's build" build_host_side
timed "the root" "$ROOT/scripts/station_root.sh" "$build_dir"
cd "$build_dir"
# The tests mostly wait on the containers: four at a time even on two cores.
timed "the tests" ctest -L station --output-on-failure --parallel 4 "$@"
