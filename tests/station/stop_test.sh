# systemctl stop: the survey writes its state and its outline, says its summary once, and
# the next start takes the state up again.
source "$(dirname "${BASH_SOURCE[0]}")/station_lib.sh"

station_prepare
station_boot
install_package "/root/$(basename "$STATION_DEB")"
# Periods far beyond the test: what is written, the stop writes.
configure_station 1h 1h
start_feeder 20000 400
in_ct systemctl restart "$UNIT"
wait_for 10 is_active || fail "the survey did not start"
inv=$(invocation)
sleep 4
in_ct systemctl stop "$UNIT"
result=$(in_ct systemctl show -P Result "$UNIT")
[ "$result" = success ] || fail "the stop ended the survey with result '$result'"

journal_of "$inv" >"$RUN/journal.txt"
echo "--- the run's journal:"
cat "$RUN/journal.txt"
in_ct test -s /var/lib/rangeconv/survey.state || fail "no state written at the stop"
owner=$(in_ct stat -c %U /var/lib/rangeconv/survey.state)
[ "$owner" = _rangeconv ] || fail "the state belongs to '$owner'"
in_ct test -s /var/lib/rangeconv/coverage.out || fail "no outline written at the stop"
lines=$(state_lines_of "$inv")
[ -n "$lines" ] || fail "no state write in the journal"
[ "$lines" -gt 0 ] || fail "the state written at the stop counts no line"
summaries=$(grep -cE '^rangeconv: [0-9,]+ lines?, ' "$RUN/journal.txt" || true)
[ "$summaries" -eq 1 ] || {
    in_ct systemctl cat "$UNIT" | grep -q -- '--quiet' && echo "(the unit runs the survey with --quiet)" >&2
    fail "$summaries summaries in the journal, not one"
}
# The outline is the state's: the same lines, and the offline survey's of them.
in_ct grep -q "^{ Lines $lines, " /var/lib/rangeconv/coverage.out ||
    fail "the outline does not count the $lines lines of the state"
kept_lines "$RUN/kept.log" "$inv"
same_coverage /var/lib/rangeconv/coverage.out "$RUN/kept.log"
note "stopped: state and outline of $lines lines, one summary"

# The next run starts from it.
start_feeder 20000 400
in_ct systemctl start "$UNIT"
wait_for 10 is_active || fail "the survey did not start again"
inv=$(invocation)
wait_for 10 journal_says "$inv" 'state read from' || fail "the next run does not say it read the state"
start_line=$(journal_of "$inv" | grep -m1 'state read from')
echo "$start_line"
[ "$(lines_in "$start_line")" = "$lines" ] ||
    fail "the next run does not start from the $lines lines of the state"
note "started again from the state"
