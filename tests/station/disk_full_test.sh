# The state's file system full: each failed write is said, the survey goes on counting, the
# state written before stays whole; once there is room, the next period writes, and nothing
# counted meanwhile is lost.
source "$(dirname "${BASH_SOURCE[0]}")/station_lib.sh"

station_prepare
# The state directory on a file system of its own, small enough to fill at once.
station_boot --tmpfs=/var/lib/rangeconv:mode=0755,size=4m
install_package "/root/$(basename "$STATION_DEB")"
configure_station 2s 2s
start_feeder 100000 400
in_ct systemctl restart "$UNIT"
wait_for 10 is_active || fail "the survey did not start"
inv=$(invocation)
wait_for 20 journal_says "$inv" "$STATE_WRITTEN" || fail "no state written within 20 s"
writes_before=$(state_writes "$inv")

# Full: one file takes what is left (dd stops at ENOSPC).
in_ct dd if=/dev/zero of=/var/lib/rangeconv/fill bs=64k status=none || true
in_ct df -h /var/lib/rangeconv | tail -1
saved=$(in_ct sha256sum /var/lib/rangeconv/survey.state)
lines_full=$(json_lines)
sleep 7
is_active || fail "the survey ended on the full disk"
journal_of "$inv" >"$RUN/full.txt"
writes_full=$(grep -cE "$STATE_WRITTEN" "$RUN/full.txt")
# A write begun just before the fill may have gone through; none after it.
[ "$writes_full" -le $((writes_before + 1)) ] ||
    fail "$((writes_full - writes_before)) state writes said to succeed on the full disk"
failed=$(grep -ciE 'cannot write|no space' "$RUN/full.txt" || true)
[ "$failed" -ge 2 ] || {
    cat "$RUN/full.txt"
    fail "$failed journal lines say a write failed in 7 s of 2 s periods"
}
grep -iE 'cannot write|no space' "$RUN/full.txt" | head -4
lines_later=$(json_lines)
[ "$lines_later" -gt "$lines_full" ] || fail "the survey stopped counting on the full disk ($lines_full, then $lines_later lines)"
if [ "$writes_full" -eq "$writes_before" ]; then
    [ "$(in_ct sha256sum /var/lib/rangeconv/survey.state)" = "$saved" ] ||
        fail "the state written before the fill changed"
fi
in_ct sh -c 'ls -A /var/lib/rangeconv | grep "^\." && exit 1 || exit 0' ||
    fail "temporary files left beside the state on the full disk"
note "full: $failed failures said, counting went on ($lines_full to $lines_later lines)"

# Room again: the next period writes.
in_ct rm /var/lib/rangeconv/fill
wait_for 10 more_state_writes "$inv" "$writes_full" ||
    fail "no state written within 10 s of room coming back"
outline_lines() { in_ct sed -n 's/^{ Lines \([0-9]*\),.*/\1/p' /var/lib/rangeconv/coverage.out; }
outline_grew() { [ "$(outline_lines)" -gt "$lines_later" ]; }
wait_for 10 outline_grew || fail "the outline was not written again within 10 s of room coming back"
note "the state and the outline written again once there was room"
sleep 1
in_ct systemctl stop "$UNIT"
kept_lines "$RUN/kept.log" "$inv"
same_coverage /var/lib/rangeconv/coverage.out "$RUN/kept.log"
note "nothing lost over the full disk: $(wc -l <"$RUN/kept.log") lines"
