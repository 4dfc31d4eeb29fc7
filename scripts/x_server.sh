#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), then stops the server; exits with the
# command's status. Usage: x_server.sh COMMAND [ARGS...]
#
# Unlike xvfb-run, the server never resets (-noreset): a server that resets when its last
# client leaves refuses whoever connects at that moment, such as the next test after the
# previous one ended. And the server picks a free display itself (-displayfd), so runs started
# at the same time cannot take the same one.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: x_server.sh COMMAND [ARGS...]" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/x_server.XXXXXX")
server=
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Clients show a cookie, as on a desktop: the server takes every cookie in its file whatever
# display the entry names, and learns its display only once it runs.
cookie=$(mcookie)
touch "$dir/auth"
xauth -q -f "$dir/auth" add :0 . "$cookie"
mkfifo "$dir/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$dir/auth" -screen 0 1280x1024x24 \
    3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
if ! read -r display <"$dir/display"; then
    echo "x_server.sh: the X server did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
xauth -q -f "$dir/auth" add ":$display" . "$cookie"

status=0
DISPLAY=":$display" XAUTHORITY="$dir/auth" "$@" || status=$?
exit "$status"
