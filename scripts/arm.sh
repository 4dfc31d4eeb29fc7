#!/usr/bin/env bash
# Cross-builds the converter and the SBS log generator (no Qt) for 64-bit ARM (arm64) or ARMv7
# (armhf) Linux with Debian's cross toolchains in build-arm64/ or build-armhf/, checks that the
# converter needs no shared library but glibc's, and packs
# dist/rangeconv-VERSION-linux-TARGET.tar.gz: the stripped rangeconv, README.txt
# (scripts/arm-readme.txt) and LICENSES.txt (what is built in from others:
# scripts/third_party_notices.sh). Without a target, both.
# --test: then runs the tests under qemu-user (scripts/arm_tests.sh): the converter's tests
# against the ARM binary for both targets, and the whole suite without the window, cross-built,
# for arm64.
# Usage: arm.sh [arm64|armhf] [--test]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
source "$ROOT/scripts/compression_libs.sh"

targets=()
testing=0
for arg in "$@"; do
    case $arg in
    arm64 | armhf) targets+=("$arg") ;;
    --test) testing=1 ;;
    *)
        echo "usage: arm.sh [arm64|armhf] [--test]" >&2
        exit 2
        ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=(arm64 armhf)

# The newest glibc symbol version each binary may need: what README.txt promises.
declare -A glibc_promised=([arm64]=2.36 [armhf]=2.36)
version=$(sed -nE 's/^project\(rangeconv VERSION ([0-9.]+).*/\1/p' "$ROOT/CMakeLists.txt")

# A package of the target's own architecture (libc6:arm64, zlib1g-dev:arm64...) puts a second
# glibc beside the cross toolchain's, which hangs threaded programs under qemu: everything the
# target needs is built here from source instead.
refuse_multiarch() {
    local arch=$1 foreign
    foreign=$(dpkg-query -W -f '${Package}:${Architecture} ${Status}\n' 2>/dev/null |
        awk -v arch="$arch" '$1 ~ (":" arch "$") && /install ok installed/ { print $1 }')
    if [ -n "$foreign" ]; then
        echo "Packages of architecture $arch are installed: $(echo "$foreign" | tr '\n' ' ')" >&2
        echo "They bring a second glibc that the cross build and qemu must not see; remove" \
            "them (apt-get purge '*:$arch'): this script builds what $arch needs from source." >&2
        exit 1
    fi
}

# GoogleTest from Debian's own source in /usr/src/googletest, for the cross-built suite.
build_googletest() {
    local deps="$1/_deps"
    shift
    local recipe
    recipe=$(deps_recipe "" "$@" "$(dpkg-query -W -f '${Version}' googletest)")
    deps_current "$deps" googletest lib/libgtest.a "$recipe" && return 0
    echo "Building the static GoogleTest into $deps/prefix"
    cmake_dependency "$deps" googletest /usr/src/googletest "" "" -DBUILD_GMOCK=OFF "$@" || return 1
    deps_record "$deps" googletest "$recipe"
}

build_target() {
    local target=$1 triplet
    case $target in
    arm64) triplet=aarch64-linux-gnu ;;
    armhf) triplet=arm-linux-gnueabihf ;;
    esac
    local build="$ROOT/build-$target"
    local prefix="$build/_deps/prefix"
    local toolchain="$ROOT/cmake/$triplet.cmake"
    # The whole suite is cross-built for arm64 only: armhf runs the converter's tests.
    local tests=OFF
    [ "$testing" = 1 ] && [ "$target" = arm64 ] && tests=ON

    install_missing cmake make dpkg-dev "crossbuild-essential-$target" qemu-user \
        nlohmann-json3-dev googletest
    refuse_multiarch "$target"
    mkdir -p "$build"
    build_geographiclib "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    build_compression_libs "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    build_httplib "$build"
    # zlib's gz functions open their files with 64-bit offsets of their own (gzguts.h drops
    # _FILE_OFFSET_BITS for them), which glibc refuses beside _TIME_BITS=64; zlib keeps no time.
    local zlib_flags=()
    [ "$target" = armhf ] && zlib_flags=(-DCMAKE_C_FLAGS=-D_FILE_OFFSET_BITS=64)
    build_zlib "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${zlib_flags[@]}"
    if [ "$tests" = ON ]; then
        build_googletest "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    fi

    json_headers_into "$prefix"

    echo "Building rangeconv for $target in $build (log: $build/build.log)"
    if ! {
        cmake -S "$ROOT" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DRANGECONV_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
            -DRANGECONV_BUILD_GUI=OFF -DRANGECONV_BUILD_TESTS="$tests" \
            -DRANGECONV_WERROR=OFF &&
            if [ "$tests" = ON ]; then
                cmake --build "$build" --parallel "$(nproc)"
            else
                cmake --build "$build" --target rangeconv sbs-log-gen serve-probe --parallel "$(nproc)"
            fi
    } >"$build/build.log" 2>&1; then
        cat "$build/build.log" >&2
        exit 1
    fi

    local stage="$build/tar/rangeconv-$version-linux-$target"
    rm -rf "$build/tar"
    mkdir -p "$stage"
    "$triplet-strip" -o "$stage/rangeconv" "$build/cli/rangeconv"

    # libstdc++ and libgcc are inside; a board has glibc, in a version at least the newest
    # that the binary's symbols name.
    local needed glibc
    needed=$("$triplet-objdump" -p "$stage/rangeconv" | sed -n 's/^ *NEEDED *//p' | tr '\n' ' ')
    glibc=$("$triplet-objdump" -T "$stage/rangeconv" | grep -o 'GLIBC_[0-9.]*' |
        sed 's/GLIBC_//' | sort -uV | tail -n 1)
    echo "rangeconv for $target ($(stat -c %s "$stage/rangeconv") bytes) needs: ${needed}glibc $glibc"
    local lib
    for lib in $needed; do
        case $lib in
        libc.so.6 | libm.so.6 | ld-linux-aarch64.so.1 | ld-linux-armhf.so.3) ;;
        *)
            echo "rangeconv for $target needs $lib, which is not glibc's" >&2
            exit 1
            ;;
        esac
    done
    if [ "$(printf '%s\n' "$glibc" "${glibc_promised[$target]}" | sort -V | tail -n 1)" != \
        "${glibc_promised[$target]}" ]; then
        echo "rangeconv for $target needs glibc $glibc, newer than the ${glibc_promised[$target]}" \
            "that README.txt and docs/raspberry-pi.md promise" >&2
        exit 1
    fi

    cp "$ROOT/scripts/arm-readme.txt" "$stage/README.txt"
    "$ROOT/scripts/third_party_notices.sh" "$prefix" >"$stage/LICENSES.txt"
    local tarball="$ROOT/dist/rangeconv-$version-linux-$target.tar.gz"
    mkdir -p "$ROOT/dist"
    rm -f "$tarball"
    # Root's files, not those of whoever packed them: unpacked by root, they keep the owner.
    tar -C "$build/tar" --owner=0 --group=0 --numeric-owner -czf "$tarball" \
        "rangeconv-$version-linux-$target"
    echo "Packed $tarball"
}

for target in "${targets[@]}"; do
    build_target "$target"
done
if [ "$testing" = 1 ]; then
    for target in "${targets[@]}"; do
        "$ROOT/scripts/arm_tests.sh" "$target"
    done
fi
