# The station tests' watchdog, started by station_lib.sh in a session of its own: once the
# test is gone (killed, say, by ctest's timeout) or past its deadline, it ends what the test
# started and still runs (the container's systemd first: the whole container goes with it),
# unmounts the overlay and removes the test's folder. A test that ended well has removed
# the folder itself, and then there is nothing to do.
# Usage: watchdog.sh TEST_PID TEST_START DEADLINE_SECONDS RUN_DIR
test_pid=$1 test_start=$2 deadline=$((SECONDS + $3)) run=$4

start_time_of() { awk '{ print $22 }' "/proc/$1/stat" 2>/dev/null; }
alive() { [ -n "$2" ] && [ "$(start_time_of "$1")" = "$2" ]; }

while alive "$test_pid" "$test_start" && [ $SECONDS -lt $deadline ]; do sleep 1; done
[ -d "$run" ] || exit 0
echo "$(date -u +%FT%TZ) watchdog: $run left behind (test $test_pid gone or past its deadline)"
if alive "$test_pid" "$test_start"; then
    kill -TERM "$test_pid" 2>/dev/null
    sleep 15 # its own clean-up, which has waits of its own
    [ -d "$run" ] || exit 0
fi
# Newest first: the feeder, the container's systemd, then systemd-nspawn.
tac "$run/pids" 2>/dev/null | while read -r pid start; do
    alive "$pid" "$start" && kill -KILL "$pid" 2>/dev/null && echo "watchdog: killed $pid"
done
sleep 1
mountpoint -q "$run/root" && { umount "$run/root" || umount -l "$run/root"; }
while read -r group; do
    [ -d "$group" ] && find "$group" -depth -type d -exec rmdir {} + 2>/dev/null
done <"$run/cgroups"
rm -rf --one-file-system "$run"
echo "watchdog: removed $run"
