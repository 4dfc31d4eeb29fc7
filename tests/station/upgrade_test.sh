# An upgrade to a newer build, unattended and with no terminal, over an edited default file:
# no question, the edit and the state kept, the service running again on its coverage.
source "$(dirname "${BASH_SOURCE[0]}")/station_lib.sh"

station_prepare
# The newer build: the same package with a higher version.
dpkg-deb -R "$STATION_DEB" "$RUN/newer"
old_version=$(sed -n 's/^Version: //p' "$RUN/newer/DEBIAN/control")
new_version=$old_version+station1
sed -i "s/^Version: .*/Version: $new_version/" "$RUN/newer/DEBIAN/control"
dpkg --compare-versions "$new_version" gt "$old_version" || fail "$new_version is not newer"
dpkg-deb --root-owner-group -b "$RUN/newer" "$MERGED/root/newer.deb" >/dev/null

station_boot
install_package "/root/$(basename "$STATION_DEB")"
configure_station 2s 2s
# The user's own edit: a comment of theirs and a setting changed from the template's.
in_ct sh -c 'echo "# the mast on the roof, since June" >>/etc/default/rangeconv'
in_ct cat /etc/default/rangeconv >"$RUN/default.before"
start_feeder 100000 400
in_ct systemctl restart "$UNIT"
wait_for 10 is_active || fail "the survey did not start"
before=$(invocation)
wait_for 20 journal_says "$before" "$STATE_WRITTEN" || fail "no state written within 20 s"
sleep 1

# No terminal, no answers: a question would stop it, and the timeout would end it.
if ! in_ct_timeout 120 setsid env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    /root/newer.deb >"$RUN/upgrade.log" 2>&1; then
    cat "$RUN/upgrade.log" >&2
    fail "the unattended upgrade failed"
fi
grep -iE "conffile|configuration file|\[Y/n\]|\*\*\*" "$RUN/upgrade.log" &&
    fail "the upgrade asked a question"
[ "$(in_ct dpkg-query -W -f '${Version}' rangeconv)" = "$new_version" ] ||
    fail "rangeconv is not at $new_version after the upgrade"
in_ct cat /etc/default/rangeconv | cmp -s - "$RUN/default.before" || {
    in_ct cat /etc/default/rangeconv | diff "$RUN/default.before" - >&2
    fail "the upgrade changed /etc/default/rangeconv"
}
note "upgraded to $new_version without a question; the default file as edited"

wait_for 20 is_active || fail "the survey is not running after the upgrade"
after=$(invocation)
[ "$after" != "$before" ] || fail "the upgrade did not restart the survey"
kept_before=$(state_lines_of "$before")
wait_for 10 journal_says "$after" 'state read from' || fail "the new run does not say it read the state"
start_line=$(journal_of "$after" | grep -m1 'state read from')
echo "$start_line"
[ "$(lines_in "$start_line")" = "$kept_before" ] ||
    fail "the new run starts from $(lines_in "$start_line") lines, not the $kept_before of the state"
sleep 3
[ "$(json_lines)" -gt "$kept_before" ] || fail "the page does not count on from the state"
in_ct systemctl stop "$UNIT"
kept_lines "$RUN/kept.log" "$before" "$after"
same_coverage /var/lib/rangeconv/coverage.out "$RUN/kept.log"
note "the coverage went on over the upgrade: $(wc -l <"$RUN/kept.log") lines"
