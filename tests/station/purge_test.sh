# Purge: the user's settings go, the coverage stays; asked beforehand (the debconf question
# rangeconv/purge-state preseeded true), the coverage goes too.
source "$(dirname "${BASH_SOURCE[0]}")/station_lib.sh"

station_prepare
station_boot
deb="/root/$(basename "$STATION_DEB")"
apt_quiet() {
    in_ct_timeout 120 setsid env DEBIAN_FRONTEND=noninteractive apt-get "$@" -y -q \
        >"$RUN/apt.log" 2>&1 || {
        cat "$RUN/apt.log" >&2
        fail "apt-get $* failed"
    }
}
# A survey that has written its state and outline, then the package purged.
survey_and_purge() {
    install_package "$deb"
    configure_station 2s 2s
    start_feeder 20000 400
    in_ct systemctl restart "$UNIT"
    wait_for 10 is_active || fail "the survey did not start"
    local inv
    inv=$(invocation)
    wait_for 20 journal_says "$inv" "$STATE_WRITTEN" || fail "no state written within 20 s"
    wait_for 10 in_ct test -s /var/lib/rangeconv/coverage.out || fail "no outline written"
    stop_feeder
    apt_quiet purge rangeconv
    [ -z "$(in_ct dpkg-query -W -f '${Status}' rangeconv 2>/dev/null || true)" ] ||
        [ "$(in_ct dpkg-query -W -f '${Status}' rangeconv 2>/dev/null)" = "unknown ok not-installed" ] ||
        fail "rangeconv is not purged: $(in_ct dpkg-query -W -f '${Status}' rangeconv)"
    in_ct test ! -e /etc/default/rangeconv || fail "/etc/default/rangeconv is left after the purge"
    in_ct test ! -e "/etc/systemd/system/multi-user.target.wants/$UNIT" ||
        fail "the service is left enabled after the purge"
    is_active && fail "the survey runs after the purge"
    # Kept, as Debian's system users are: the kept coverage must not lose its owner.
    in_ct getent passwd _rangeconv >/dev/null || fail "the user _rangeconv is gone after the purge"
}

survey_and_purge
in_ct test -s /var/lib/rangeconv/survey.state || fail "the purge removed the state unasked"
in_ct test -s /var/lib/rangeconv/coverage.out || fail "the purge removed the outline unasked"
note "purged: settings gone, coverage kept"

in_ct sh -c 'echo "rangeconv rangeconv/purge-state boolean true" | debconf-set-selections'
survey_and_purge
in_ct test ! -e /var/lib/rangeconv || fail "/var/lib/rangeconv is left though the purge was asked to remove it: $(in_ct ls -A /var/lib/rangeconv)"
note "purged as asked: the coverage gone too"
