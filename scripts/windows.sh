#!/usr/bin/env bash
# Cross-builds the converter for 64-bit Windows with mingw-w64 in build-windows/, checks that
# the exe needs no DLL but Windows' own, and packs dist/rangeconv-VERSION-windows-x86_64.zip:
# the stripped rangeconv.exe, README.txt (scripts/windows-readme.txt) and LICENSES.txt (what is
# built in from others: scripts/third_party_notices.sh), lines in CR LF. serve-probe.exe, the
# live page's server alone, is built beside it for the tests under Wine and not packed.
# --test: then runs the converter's tests against the exe under Wine (scripts/wine_tests.sh).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
source "$ROOT/scripts/compression_libs.sh"

install_missing cmake make dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    libz-mingw-w64-dev nlohmann-json3-dev

build="$ROOT/build-windows"
prefix="$build/_deps/prefix"
toolchain="$ROOT/cmake/mingw-w64-x86_64.cmake"
build_geographiclib "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
build_compression_libs "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
build_httplib "$build"

json_headers_into "$prefix"

echo "Building rangeconv.exe in $build (log: $build/build.log)"
if ! {
    cmake -S "$ROOT" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DRANGECONV_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DRANGECONV_BUILD_GUI=OFF -DRANGECONV_BUILD_TESTS=OFF &&
        cmake --build "$build" --target rangeconv serve-probe --parallel "$(nproc)"
} >"$build/build.log" 2>&1; then
    cat "$build/build.log" >&2
    exit 1
fi

stage="$build/zip"
rm -rf "$stage"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/rangeconv.exe" "$build/cli/rangeconv.exe"

# A DLL of the toolchain or of a library (libstdc++, libgcc, winpthread, zlib, zstd, liblzma)
# would have to ship beside the exe; Windows has these.
system_dlls='^(kernel32|msvcrt|ucrtbase|ntdll|advapi32|user32|shell32|ole32|oleaut32|ws2_32|bcrypt|shlwapi|userenv|version|api-ms-win-.*)\.dll$'
mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$stage/rangeconv.exe" |
    sed -n 's/^[[:space:]]*DLL Name: //p')
echo "rangeconv.exe ($(stat -c %s "$stage/rangeconv.exe") bytes) imports: ${dlls[*]}"
foreign=()
for dll in "${dlls[@]}"; do
    echo "${dll,,}" | grep -qE "$system_dlls" || foreign+=("$dll")
done
if [ ${#foreign[@]} -gt 0 ]; then
    echo "rangeconv.exe needs DLLs that Windows does not have: ${foreign[*]}" >&2
    exit 1
fi

sed 's/\r*$/\r/' "$ROOT/scripts/windows-readme.txt" >"$stage/README.txt"
"$ROOT/scripts/third_party_notices.sh" "$prefix" | sed 's/\r*$/\r/' >"$stage/LICENSES.txt"
version=$(sed -nE 's/^project\(rangeconv VERSION ([0-9.]+).*/\1/p' "$ROOT/CMakeLists.txt")
zip="$ROOT/dist/rangeconv-$version-windows-x86_64.zip"
mkdir -p "$ROOT/dist"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip rangeconv.exe README.txt LICENSES.txt)
echo "Packed $zip"

if [ "${1:-}" = "--test" ]; then
    exec "$ROOT/scripts/wine_tests.sh"
fi
