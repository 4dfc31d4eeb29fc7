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
        # Only the decoder's library: no programs, no threads (the survey decodes on one),
        # no legacy formats (their frames start with other bytes, which are not zstd here).
        cmake_dependency "$deps" zstd "$deps/zstd-src/build/cmake" "" "" \
            -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF \
            -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF \
            -DZSTD_LEGACY_SUPPORT=OFF "$@" || return 1
        deps_record "$deps" zstd "$recipe"
    fi

    if ! deps_current "$deps" xz lib/liblzma.a "$recipe"; then
        fetch_debian_source "$deps" xz xz-utils CMakeLists.txt
        echo "Building the static liblzma into $prefix"
        # The xz tools are part of the same project; only the library is built and installed.
        cmake_dependency "$deps" xz "$deps/xz-src" liblzma liblzma_Development \
            -DBUILD_SHARED_LIBS=OFF "$@" || return 1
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
    # Debian's source leaves out win32/, whose resource file zlib's CMake project lists for the
    # DLL (and never builds elsewhere): an empty one stands in.
    mkdir -p "$deps/zlib-src/win32"
    touch "$deps/zlib-src/win32/zlib1.rc"
    # zlib's CMake project builds the shared library and two examples beside the static one,
    # and installs them all; only the static library and the headers are kept.
    cmake_dependency "$deps" zlib "$deps/zlib-src" "" "" "$@" || return 1
    rm -f "$prefix"/lib/libz.so* "$prefix"/lib/pkgconfig/zlib.pc
    deps_record "$deps" zlib "$recipe"
}
