# Builds the survey's decompressors for the cross builds as static libraries from Debian's
# own source packages, libzstd and xz-utils (liblzma alone), into BUILD_DIR/_deps/prefix:
# Debian ships them for Linux on its own processor only, and linked statically they add no
# DLL beside the exe and no package to a board. build_zlib does the same for zlib, from
# Debian's zlib, where no package of the target's zlib may be taken (ARM: a multiarch package
# brings a second glibc). Each source is fetched once per build folder and kept, as
# GeographicLib's is, and each library is built again when its recipe changes.
# Sourced by windows.sh and arm.sh after setup.sh.
# Usage: build_compression_libs BUILD_DIR [cmake arguments, e.g. the toolchain...]
#        build_zlib BUILD_DIR [cmake arguments...]

[ "$(type -t fetch_debian_source)" = function ] ||
    source "$(dirname "${BASH_SOURCE[0]}")/geographiclib.sh"

# nlohmann/json is headers only, so Debian's package serves a cross build as it is; but its
# CMake files point at /usr/include, which would put Linux's own C headers before the target's.
# PREFIX gets the same files. Usage: json_headers_into PREFIX
json_headers_into() {
    local prefix=$1
    mkdir -p "$prefix/include" "$prefix/share/cmake/nlohmann_json"
    ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
    cp /usr/share/cmake/nlohmann_json/*.cmake "$prefix/share/cmake/nlohmann_json/"
}

build_compression_libs() {
    local build_dir=$1
    shift
    local deps="$build_dir/_deps"
    local prefix="$deps/prefix"
    install_missing cmake make dpkg-dev

    local recipe
    recipe=$(deps_recipe "" "$@")
    if ! deps_current "$deps" zstd lib/cmake/zstd/zstdConfig.cmake "$recipe"; then
        fetch_debian_source "$deps" zstd libzstd build/cmake/CMakeLists.txt
        echo "Building the static zstd into $prefix"
        rm -rf "$deps/zstd-build"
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
        deps_record "$deps" zstd "$recipe"
    fi

    if ! deps_current "$deps" xz lib/liblzma.a "$recipe"; then
        fetch_debian_source "$deps" xz xz-utils CMakeLists.txt
        echo "Building the static liblzma into $prefix"
        rm -rf "$deps/xz-build"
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
        deps_record "$deps" xz "$recipe"
    fi
}

build_zlib() {
    local build_dir=$1
    shift
    local deps="$build_dir/_deps"
    local prefix="$deps/prefix"
    local recipe
    recipe=$(deps_recipe "" "$@")
    deps_current "$deps" zlib lib/libz.a "$recipe" && return 0
    install_missing cmake make dpkg-dev
    fetch_debian_source "$deps" zlib zlib CMakeLists.txt
    echo "Building the static zlib into $prefix"
    rm -rf "$deps/zlib-build"
    # Debian's source leaves out win32/, whose resource file zlib's CMake project lists for the
    # DLL (and never builds elsewhere): an empty one stands in.
    mkdir -p "$deps/zlib-src/win32"
    touch "$deps/zlib-src/win32/zlib1.rc"
    # zlib's CMake project builds the shared library and two examples beside the static one,
    # and installs them all; only the static library and the headers are kept.
    {
        cmake -S "$deps/zlib-src" -B "$deps/zlib-build" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
            cmake --build "$deps/zlib-build" --parallel "$(nproc)" &&
            cmake --install "$deps/zlib-build"
    } >"$deps/zlib-build.log" 2>&1 || {
        cat "$deps/zlib-build.log" >&2
        return 1
    }
    rm -f "$prefix"/lib/libz.so* "$prefix"/lib/pkgconfig/zlib.pc
    deps_record "$deps" zlib "$recipe"
}
