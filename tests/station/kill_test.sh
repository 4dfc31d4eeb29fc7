# The survey killed (SIGKILL) ten times at random moments while the decoder sends: systemd
# restarts it each time, and the coverage in the end is that of the offline survey of the
# lines each run had counted by its last state write: nothing written is lost, nothing that
# was not written is kept. STATION_SEED repeats a run's moments.
source "$(dirname "${BASH_SOURCE[0]}")/station_lib.sh"
STATION_SEED=${STATION_SEED:-$$}
RANDOM=$STATION_SEED
KILLS=10
note "seed $STATION_SEED"

station_prepare
station_boot
install_package "/root/$(basename "$STATION_DEB")"
configure_station 2s 2s
# 400 lines a second for about two and a half minutes: the log outlasts the test.
start_feeder 100000 400
in_ct systemctl restart "$UNIT"

invocations=()
for kill in $(seq 1 $KILLS); do
    wait_for 30 is_active || fail "the survey is not running before kill $kill"
    inv=$(invocation)
    pid=$(main_pid)
    invocations+=("$inv")
    # From 1 s to 7 s: some kills before the run's first state write, most after a few.
    pause=$((10 + RANDOM % 61))
    sleep "$((pause / 10)).$((pause % 10))"
    in_ct systemctl kill -s KILL "$UNIT"
    # Restart=on-failure, after RestartSec: a new run, a new main process.
    wait_for 30 new_run_since "$inv" ||
        fail "no new run of the survey within 30 s of kill $kill"
    wait_for 30 is_active || fail "the survey was not restarted after kill $kill"
    [ "$(main_pid)" != "$pid" ] || fail "the same process $pid runs after kill $kill"
    note "kill $kill after ${pause}00 ms: restarted"
done
restarts=$(in_ct systemctl show -P NRestarts "$UNIT")
[ "$restarts" -eq $KILLS ] || fail "systemd counts $restarts restarts for $KILLS kills"

# The last run ends well: its state and coverage are written at the stop.
inv=$(invocation)
invocations+=("$inv")
sleep 3
in_ct systemctl stop "$UNIT"
unit_journal >"$RUN/journal.txt"
kept_lines "$RUN/kept.log" "${invocations[@]}"
same_coverage /var/lib/rangeconv/coverage.out "$RUN/kept.log"
note "the coverage after $KILLS kills is the offline survey's of the $(wc -l <"$RUN/kept.log") lines kept"
