# The package installed with no station set: the service is enabled but not started, each
# start skipped with one clear journal line; once the station is set, it starts.
source "$(dirname "${BASH_SOURCE[0]}")/station_lib.sh"

station_prepare
station_boot
install_package "/root/$(basename "$STATION_DEB")"
note "installed"

in_ct systemctl is-enabled --quiet "$UNIT" || fail "$UNIT is not enabled"
# The unit's hardening as this systemd rates it: 2.0 or less.
exposure=$(in_ct systemd-analyze security --no-pager "$UNIT" | sed -nE 's/.*Overall exposure level for [^:]*: ([0-9.]+).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security gave no exposure level"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "$UNIT's exposure level is $exposure, above 2.0"
note "exposure level $exposure"
in_ct grep -qx 'RANGECONV_LAT=' /etc/default/rangeconv || fail "RANGECONV_LAT is not empty"
# A start by hand is skipped the same way as the install's.
in_ct systemctl start "$UNIT" || true
state=$(in_ct systemctl show -P ActiveState "$UNIT")
[ "$state" = inactive ] || fail "$UNIT is '$state' with no station set, not inactive"

# The unit's own lines (not systemd's about it): one per skipped start.
in_ct journalctl --no-pager -o cat "_SYSTEMD_UNIT=$UNIT" >"$RUN/said.txt"
in_ct journalctl --no-pager -o cat -u "$UNIT" >"$RUN/journal.txt"
echo "--- the unit's journal:"
cat "$RUN/journal.txt"
skips=$(grep -c "Skipped due to 'exec-condition'" "$RUN/journal.txt" || true)
lines=$(grep -c . "$RUN/said.txt" || true)
[ "$skips" -ge 1 ] || fail "no start was skipped by its condition"
[ "$lines" -eq "$skips" ] || fail "$lines lines of the unit's own for $skips skipped starts"
grep -vqE 'RANGECONV_LAT|/etc/default/rangeconv' "$RUN/said.txt" &&
    fail "a line does not say what to set: $(grep -vE 'RANGECONV_LAT|/etc/default/rangeconv' "$RUN/said.txt" | head -1)"
note "$skips starts skipped, each with one line"

configure_station
in_ct systemctl start "$UNIT"
sleep 3
is_active || fail "$UNIT did not start with the station set"
note "started with the station set"
