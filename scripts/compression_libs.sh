# Builds the survey's decompressors for the Windows build as static libraries from Debian's
# own source packages, libzstd and xz-utils (liblzma alone), into BUILD_DIR/_deps/prefix:
# Debian ships them for Linux only, and linked statically they add no DLL beside the exe.
# Each source is fetched once per build folder and kept, as GeographicLib's is.
# Sourced by windows.sh after setup.sh.
# Usage: build_compression_libs BUILD_DIR [cmake arguments, e.g. the toolchain...]

[ "$(type -t fetch_debian_source)" = function ] ||
    source "$(dirname "${BASH_SOURCE[0]}")/geographiclib.sh"

build_compression_libs() {
    local build_dir=$1
    shift
    local deps="$build_dir/_deps"
    local prefix="$deps/prefix"
    install_missing cmake make dpkg-dev

    if [ ! -f "$prefix/lib/cmake/zstd/zstdConfig.cmake" ]; then
        fetch_debian_source "$deps" zstd libzstd build/cmake/CMakeLists.txt
        echo "Building the static zstd into $prefix"
        # Only the decoder's library: no programs, no threads (the survey decodes on one),
        # no legacy formats (their frames start with other bytes, which are not zstd here).
        {
            cmake -S "$deps/zstd-src/build/cmake" -B "$deps/zstd-build" \
                -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
                -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF \
                -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF \
                -DZSTD_LEGACY_SUPPORT=OFF "$@" &&
                cmake --build "$deps/zstd-build" --parallel "$(nproc)" &&
                cmake --install "$deps/zstd-build"
        } >"$deps/zstd-build.log" 2>&1 || {
            cat "$deps/zstd-build.log" >&2
            return 1
        }
    fi

    if [ ! -f "$prefix/lib/liblzma.a" ]; then
        fetch_debian_source "$deps" xz xz-utils CMakeLists.txt
        echo "Building the static liblzma into $prefix"
        # The xz tools are part of the same project; only the library is built and installed.
        {
            cmake -S "$deps/xz-src" -B "$deps/xz-build" -DCMAKE_BUILD_TYPE=Release \
                -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" &&
                cmake --build "$deps/xz-build" --target liblzma --parallel "$(nproc)" &&
                cmake --install "$deps/xz-build" --component liblzma_Development
        } >"$deps/xz-build.log" 2>&1 || {
            cat "$deps/xz-build.log" >&2
            return 1
        }
    fi
}
