#!/usr/bin/env bash
# sbs-log-gen as the benchmarks call it: -o and standard output give the same bytes, --gzip
# those bytes compressed, the start time and line count as asked; bad options exit 2.
set -euo pipefail
gen=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

options=(--lines 5000 --seed 3 --lat -33.9461 --lon 151.1772 --start 2024-01-01T23:59:50)
"$gen" "${options[@]}" -o "$work/plain.log"
"$gen" "${options[@]}" >"$work/stdout.log"
"$gen" "${options[@]}" --gzip --level 1 -o "$work/log.gz"
"$gen" "${options[@]}" --seed 4 -o "$work/other.log"
cmp -s "$work/plain.log" "$work/stdout.log" || fail "standard output differs from -o"
cmp -s "$work/plain.log" "$work/other.log" && fail "another seed gave the same log"
[ "$(head -c 2 "$work/log.gz" | od -An -tx1 | tr -d ' ')" = 1f8b ] || fail "--gzip is not gzip"
gzip -dc "$work/log.gz" | cmp -s - "$work/plain.log" || fail "--gzip holds other bytes"
[ "$(wc -l <"$work/plain.log")" -eq 5000 ] || fail "not 5000 lines"
[ "$(grep -c $'\r$' "$work/plain.log")" -eq 5000 ] || fail "not every line ends in CR LF"
head -n 1 "$work/plain.log" | grep -q ',2024/01/01,23:59:5' || fail "not from the start time"
grep -q ',2024/01/02,' "$work/plain.log" || fail "the date does not roll over"
"$gen" "${options[@]}" --untimed-every 1 --mlat-every 3 -o "$work/variants.log"
grep -q '^MSG,3,,,[0-9A-F]\{6\},,,,,,' "$work/variants.log" || fail "no position line without a time"
grep -q '^MSG,[1-8],1,1,' "$work/variants.log" && fail "--untimed-every 1 left a line its time"
grep -q '^MLAT,3,1,1,' "$work/variants.log" || fail "--mlat-every 3 wrote no MLAT line"

# options and the exit status they give
cases=(
    "2|--lines x"
    "2|--bogus"
    "2|--lat"
    "2|--start 2024-01-01"
    "2|--lat 80"
    "2|--gzip --level 10"
    "2|--untimed-every x"
    "2|--mlat-every -1"
    "0|--help"
    "1|-o $work/no/such/folder/log"
)
for c in "${cases[@]}"; do
    expected=${c%%|*}
    read -ra args <<<"${c#*|}"
    status=0
    "$gen" --lines 10 "${args[@]}" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq "$expected" ] || fail "${args[*]}: exit $status, not $expected: $(cat "$work/err")"
    if [ "$expected" -ne 0 ]; then
        grep -q '^sbs-log-gen: ' "$work/err" || fail "${args[*]}: no message"
    fi
done
echo "sbs-log-gen: all checks passed"
