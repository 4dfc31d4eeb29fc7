# The live page through the package's lighttpd snippet: /rangeconv/ and its API answer at
# lighttpd's port as the survey's own server does, and the event stream is not held back.
source "$(dirname "${BASH_SOURCE[0]}")/station_lib.sh"

station_prepare
station_boot
install_package "/root/$(basename "$STATION_DEB")"
configure_station 2s 2s
start_feeder 100000 400
in_ct systemctl restart "$UNIT"
wait_for 10 is_active || fail "the survey did not start"
wait_for 10 coverage_json >/dev/null || fail "the survey's page does not answer on 127.0.0.1:8431"

in_ct lighty-enable-mod rangeconv || true
in_ct test -e /etc/lighttpd/conf-enabled/89-rangeconv.conf || fail "lighty-enable-mod rangeconv enabled nothing"
in_ct lighttpd -tt -f /etc/lighttpd/lighttpd.conf || fail "lighttpd does not take its configuration with the snippet"
in_ct systemctl restart lighttpd
wait_for 10 in_ct systemctl is-active --quiet lighttpd || fail "lighttpd did not restart"
note "lighttpd restarted with the snippet"

get() { in_ct curl -fsS --max-time 5 "$@"; }
# lighttpd is active before it listens.
wait_for 10 get http://127.0.0.1/ >"$RUN/probe.html" 2>&1 || true
get http://127.0.0.1/rangeconv/ >"$RUN/proxied.html" || fail "no /rangeconv/ through lighttpd"
get http://127.0.0.1:8431/ >"$RUN/direct.html"
cmp -s "$RUN/proxied.html" "$RUN/direct.html" || fail "/rangeconv/ is not the survey's page"
grep -qi '<html' "$RUN/proxied.html" || fail "/rangeconv/ is no HTML page"
# The page asks for its files by relative URLs: one of them through the proxy.
script=$(grep -oE 'src="[^"/][^"]*\.js"' "$RUN/proxied.html" | head -1 | sed -E 's/src="([^"]*)"/\1/')
[ -n "$script" ] || fail "the page names no script of its own"
get "http://127.0.0.1/rangeconv/$script" >"$RUN/script.js" || fail "no /rangeconv/$script through lighttpd"

get http://127.0.0.1/rangeconv/api/coverage.json >"$RUN/coverage.json" ||
    fail "no /rangeconv/api/coverage.json through lighttpd"
python3 - "$RUN/coverage.json" "$STATION_LAT" "$STATION_LON" <<'PY' || fail "the proxied coverage.json is not the survey's"
import json, sys
doc = json.load(open(sys.argv[1]))
survey = doc["survey"]
assert survey["kind"] == "live", survey["kind"]
assert survey["live"] == "127.0.0.1:30003", survey["live"]
assert doc["station"]["lat"] == float(sys.argv[2]) and doc["station"]["lon"] == float(sys.argv[3]), doc["station"]
assert survey["counts"]["lines"] > 0, survey["counts"]
assert len(doc["layers"]) == 5, len(doc["layers"])
print("coverage.json through lighttpd:", survey["counts"]["lines"], "lines,", doc["state"])
PY

# The first event comes through at once, not when the stream ends.
in_ct curl -s -N --max-time 3 http://127.0.0.1/rangeconv/api/events >"$RUN/events.txt" || true
grep -q '^event: coverage' "$RUN/events.txt" ||
    fail "no event through lighttpd within 3 s: '$(head -c 200 "$RUN/events.txt")'"
note "the page, its script, its state and its events through lighttpd"
