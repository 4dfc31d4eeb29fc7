# Sourced by run.sh and test.sh: installs what is missing, then configures and builds.
# Usage: setup_build BUILD_DIR [extra cmake arguments...]; set NEED_TEST_TOOLS=1 first to
# also install what the test suite runs. With -DRANGECONV_BUILD_GUI=OFF among the arguments,
# nothing of the window's is installed.

# The converter needs no Qt: the survey's logs come compressed with gzip, zstd or xz, JSON
# comes from Debian's packages too, geodesy from Debian's source (geographiclib.sh), the live
# page's HTTP server from Debian's source too (httplib.sh).
BUILD_PACKAGES=(cmake make g++ pkg-config zlib1g-dev libzstd-dev liblzma-dev nlohmann-json3-dev
    dpkg-dev)
# The window adds Qt, its platform plugins at run time, and a face that has the metrics its
# layout was drawn for; its settings file is compressed with zlib, as above.
WINDOW_PACKAGES=(qt6-base-dev libgl-dev qt6-qpa-plugins fonts-liberation)
# dump1090-mutability: a real decoder, network only, that the survey's interoperation test feeds.
# zstd and xz-utils: the tools whose files the survey's tests read. python3: the comparison's
# input generator. python3-selenium, chromium and chromium-driver: the live page's browser tests.
# strace: the order of the survey state's writes, syncs and renames. bash-completion: the
# completion's test.
TEST_PACKAGES=(googletest libgtest-dev gdal-bin libxml2-utils xvfb xauth libxcb1-dev librsvg2-bin
    dump1090-mutability zstd xz-utils python3 python3-selenium chromium chromium-driver strace
    bash-completion)

[ "$(type -t build_geographiclib)" = function ] ||
    source "$(dirname "${BASH_SOURCE[0]}")/geographiclib.sh"
[ "$(type -t build_httplib)" = function ] ||
    source "$(dirname "${BASH_SOURCE[0]}")/httplib.sh"

install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# The decoder's test runs one of its own on free ports: the package's daemon, which would
# start now and at every boot, is not wanted.
no_decoder_daemon() {
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "dump1090-mutability dump1090-mutability/auto-start boolean false" |
        "${sudo[@]}" debconf-set-selections
}

setup_build() {
    local build_dir=$1
    shift
    local packages=("${BUILD_PACKAGES[@]}")
    [[ " $* " == *" -DRANGECONV_BUILD_GUI=OFF "* ]] || packages+=("${WINDOW_PACKAGES[@]}")
    if [ "${NEED_TEST_TOOLS:-0}" = 1 ]; then
        packages+=("${TEST_PACKAGES[@]}")
        dpkg-query -W -f='${Status}' dump1090-mutability 2>/dev/null | grep -q "install ok installed" ||
            no_decoder_daemon
    fi
    install_missing "${packages[@]}"
    build_geographiclib "$build_dir"
    build_httplib "$build_dir"
    cmake -S "$ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_PREFIX_PATH="$build_dir/_deps/prefix" "$@" >/dev/null
    cmake --build "$build_dir" --parallel "$(nproc)"
}
