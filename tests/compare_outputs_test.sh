#!/usr/bin/env bash
# scripts/compare_outputs.sh: a converter against itself is identical everywhere, runs being
# deterministic whatever the thread count; a converter wrong in a written file and in an exit
# status fails, with one line for each output it got wrong.
set -euo pipefail
rangeconv=$1
gen=$2
compare="$(dirname "${BASH_SOURCE[0]}")/../scripts/compare_outputs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

status=0
"$compare" --jobs 4 --gen "$gen" "$rangeconv" "$rangeconv" >"$work/same" 2>"$work/same.err" ||
    status=$?
cat "$work/same"
[ "$status" -eq 0 ] || fail "against itself: exit status $status"
[ "$(wc -l <"$work/same")" -eq 1 ] || fail "against itself: more than the summary"
grep -Eq '^([0-9]+) outputs, \1 identical; ([0-9]+) commands, \2 exiting as they should' \
    "$work/same" || fail "against itself: not every output identical"

# Wrong in two places: a digit more in a position of one written outline, and surveys with
# four threads that fail without output.
cat >"$work/wrong" <<EOF
#!/usr/bin/env bash
case "\$*" in
*--threads\ 4\ *) echo "broken" >&2; exit 3 ;;
out\ *equator.dat*C:*)
    "$rangeconv" "\$@" || exit
    sed -i -E '9s/([0-9])[+]/\1\1+/' "\${@: -1}" ;;
*) exec "$rangeconv" "\$@" ;;
esac
EOF
chmod +x "$work/wrong"
status=0
"$compare" --jobs 4 --gen "$gen" "$rangeconv" "$work/wrong" >"$work/wrong.out" 2>&1 || status=$?
cat "$work/wrong.out"
[ "$status" -eq 1 ] || fail "against a wrong converter: exit status $status, not 1"
expected=(
    "^out-equator: files/output differs: [0-9a-f]{12} against [0-9a-f]{12}, lines [0-9]+ against [0-9]+, 1 differing$"
    "^survey-home-4: exit status 0, other 3$"
    "^survey-home-4: stdout differs: "
    "^survey-home-4: stderr differs: "
    "^survey-south-stats-4: exit status 0, other 3$"
)
for line in "${expected[@]}"; do
    grep -Eq "$line" "$work/wrong.out" || fail "no line /$line/"
done
total=$(sed -nE 's/^([0-9]+) outputs, .*/\1/p' "$work/same")
grep -Eq "^$total outputs, $((total - 5)) identical; " "$work/wrong.out" ||
    fail "not five outputs counted as differing"
