#!/usr/bin/env bash
# Without a display the window program must say so in one line that points to xvfb-run and
# to the command-line converter, and fail, instead of letting Qt abort.
# Usage: gui_start_test.sh PATH_TO_RANGECONV_GUI
set -uo pipefail
gui=$1
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" >"$out" 2>"$err"
status=$?

fail() { echo "FAIL: $*"; echo "--- stderr:"; cat "$err"; exit 1; }
[ "$status" -ne 0 ] || fail "exit status 0 without a display"
[ "$status" -lt 128 ] || fail "ended by a signal ($status)"
[ ! -s "$out" ] || fail "wrote to standard output"
[ "$(wc -l <"$err")" -eq 1 ] || fail "expected exactly one line on standard error"
grep -q 'xvfb-run' "$err" || fail "the message does not name xvfb-run"
grep -q 'rangeconv ' "$err" || grep -q 'rangeconv$' "$err" || fail "the message does not name rangeconv"
echo "ok: $(cat "$err")"
