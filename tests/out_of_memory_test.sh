#!/usr/bin/env bash
# An allocation that fails, under a limit on the converter's address space, is reported as
# "out of memory" after the input's name: never as a library's type name, never as a crash.
# Usage: out_of_memory_test.sh RANGECONV_BINARY SANITIZED(1|0)
# Exits 77, which ctest shows as skipped, in a sanitizer build, under Wine or through
# RANGECONV_CONVERTER (qemu-user): each reserves far more address space than any limit that
# would leave the conversion short.
set -euo pipefail

rangeconv=$1
sanitized=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$sanitized" = 1 ]; then
    echo "SKIP: sanitizer build, an address-space limit stops it before main"
    exit 77
fi
if [ -n "${RANGECONV_WINDOWS_CONVERTER:-}" ]; then
    echo "SKIP: Windows build under Wine, which needs far more address space than the limit"
    exit 77
fi
if [ -n "${RANGECONV_CONVERTER:-}" ]; then
    echo "SKIP: the converter runs through $RANGECONV_CONVERTER (qemu-user), which the limit"
    echo "binds too: the emulator reserves more address space than any limit under test"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The same valid range line, once short and once behind a million blanks: the long one needs
# a few MiB more to read, and a layered reader ignores both as lines outside any layer.
printf '120\r\n' >small.dat
{ head -c 1000000 /dev/zero | tr '\0' ' '; printf '120\r\n'; } >big.dat

# Runs the converter with its address space limited to $1 KiB; the rest are its arguments.
limited() {
    local kib=$1
    shift
    (ulimit -v "$kib" && exec "$rangeconv" "$@")
}

for command in kml out layers; do
    "$rangeconv" "$command" big.dat >/dev/null 2>err ||
        fail "$command big.dat fails without a limit: $(cat err)"

    # The smallest limit, to 256 KiB, that the short line converts under: the long line
    # then cannot find the memory it needs.
    limit=1024
    until limited "$limit" "$command" small.dat >/dev/null 2>&1; do
        limit=$((limit + 256))
        [ "$limit" -le 524288 ] || fail "$command small.dat fails under every limit up to 512 MiB"
    done

    status=0
    limited "$limit" "$command" big.dat >/dev/null 2>err || status=$?
    [ "$status" -eq 1 ] || fail "$command big.dat under $limit KiB: exit $status, expected 1: $(cat err)"
    printf 'rangeconv: big.dat: out of memory\n' | cmp -s - err ||
        fail "$command big.dat under $limit KiB: stderr '$(cat err)'"
done

# Standard input is named as such here too.
status=0
limited "$limit" layers - <big.dat >/dev/null 2>err || status=$?
[ "$status" -eq 1 ] || fail "layers - under $limit KiB: exit $status, expected 1: $(cat err)"
printf 'rangeconv: standard input: out of memory\n' | cmp -s - err ||
    fail "layers - under $limit KiB: stderr '$(cat err)'"
echo "PASS"
