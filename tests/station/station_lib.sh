# Sourced by each station test: boots a fresh overlay of the cached Debian 12 root with
# systemd-nspawn, runs commands inside it, and takes it all down again on every path. Each
# test is run as
#   bash TEST.sh BUILD_DIR DEB WORK_DIR RANGECONV TOOLS_DIR
# BUILD_DIR the build folder whose root it boots (scripts/station_root.sh makes it once), DEB the amd64 rangeconv .deb (or a folder
# holding one), WORK_DIR where the overlays go, RANGECONV the host's build (the offline
# survey that the service's coverage is compared with), TOOLS_DIR the host's sbs-feed (the
# decoder's port) and sbs-log-gen (its log).
#
# What a test starts ends by itself: every wait has a timeout; an EXIT trap powers the
# container off and removes its copy; a watchdog in a session of its own does the same when
# the test is killed (ctest's timeout) or runs past its deadline.

set -euo pipefail
STATION_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

[ $# -ge 5 ] || {
    echo "usage: $0 BUILD_DIR DEB WORK_DIR RANGECONV TOOLS_DIR" >&2
    exit 2
}
STATION_ROOT=$(bash "$STATION_LIB_DIR/../../scripts/station_root.sh" "$1")
STATION_DEB=$2
STATION_WORK=$3
RANGECONV=$4
SBS_FEED=$5/sbs-feed
SBS_LOG_GEN=$5/sbs-log-gen
# The whole test, boots and waits included, ends within this (the watchdog's deadline).
STATION_DEADLINE=${STATION_DEADLINE:-400}

if [ -d "$STATION_DEB" ]; then
    STATION_DEB=$(ls -1 "$STATION_DEB"/rangeconv_*_amd64.deb 2>/dev/null | sort -V | tail -1 || true)
fi
[ -f "$STATION_DEB" ] || {
    echo "FAIL: no rangeconv_*_amd64.deb at '$2' (scripts/package.sh makes one)" >&2
    exit 1
}
[ -f "$STATION_ROOT/.complete" ] || {
    echo "FAIL: $STATION_ROOT is no finished root (scripts/station_root.sh makes it)" >&2
    exit 1
}
for tool in "$RANGECONV" "$SBS_FEED" "$SBS_LOG_GEN"; do
    [ -x "$tool" ] || {
        echo "FAIL: $tool is not built" >&2
        exit 1
    }
done
[ "$(id -u)" -eq 0 ] || {
    echo "FAIL: booting a container needs root" >&2
    exit 1
}

mkdir -p "$STATION_WORK"
RUN=$(mktemp -d "$STATION_WORK/$(basename "$0" .sh).XXXXXX")
MERGED=$RUN/root
NSPAWN_PID=
LEADER=
FEEDER_PID=
STATION_START=$SECONDS
# The processes of this test that the watchdog ends if the test cannot: one "PID START" a
# line, START the process's start time, so that a PID taken again by another is left alone.
: >"$RUN/pids"
: >"$RUN/cgroups"

note() { echo "[$((SECONDS - STATION_START))s] $*"; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

start_time_of() { awk '{ print $22 }' "/proc/$1/stat" 2>/dev/null || true; }
remember_pid() { echo "$1 $(start_time_of "$1")" >>"$RUN/pids"; }

# Waits up to SECONDS for COMMAND to succeed, every 0.2 s. Usage: wait_for SECONDS COMMAND...
wait_for() {
    local seconds=$1
    shift
    local until=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $until ] || return 1
        sleep 0.2
    done
}

# The container's cgroups, once its processes are gone: the deepest first.
remove_cgroups() {
    local group
    [ -f "$1/cgroups" ] || return 0
    while read -r group; do
        [ -d "$group" ] && find "$group" -depth -type d -exec rmdir {} + 2>/dev/null
    done <"$1/cgroups"
    return 0
}

station_cleanup() {
    local status=$?
    trap - EXIT INT TERM
    # Every step is tried, whatever the one before it did.
    set +e
    if [ -n "$LEADER" ] && kill -0 "$LEADER" 2>/dev/null; then
        [ $status -eq 0 ] || {
            echo "--- the container's journal, last lines:" >&2
            in_ct journalctl --no-pager -n 60 >&2 || true
        }
        in_ct systemctl poweroff >/dev/null 2>&1 || true
    fi
    if [ -n "$NSPAWN_PID" ]; then
        local until=$((SECONDS + 20))
        while kill -0 "$NSPAWN_PID" 2>/dev/null && [ $SECONDS -lt $until ]; do sleep 0.1; done
        if kill -0 "$NSPAWN_PID" 2>/dev/null; then
            echo "the container did not power off within 20 s: killed" >&2
            [ -n "$LEADER" ] && kill -KILL "$LEADER" 2>/dev/null
            kill -KILL "$NSPAWN_PID" 2>/dev/null
        fi
        wait "$NSPAWN_PID" 2>/dev/null || true
    fi
    [ -n "$FEEDER_PID" ] && stop_feeder
    # What else the test started and still runs.
    local pid start
    while read -r pid start; do
        [ -n "$pid" ] && [ "$(start_time_of "$pid")" = "$start" ] && kill -KILL "$pid" 2>/dev/null
    done <"$RUN/pids"
    mountpoint -q "$MERGED" && { umount "$MERGED" || umount -l "$MERGED"; }
    remove_cgroups "$RUN"
    rm -rf --one-file-system "$RUN"
    note "done, status $status"
    exit $status
}
trap station_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The watchdog outlives a test killed with SIGKILL: a session of its own, not our child.
setsid -f bash "$STATION_LIB_DIR/watchdog.sh" $$ "$(start_time_of $$)" "$STATION_DEADLINE" "$RUN" \
    </dev/null >>"$STATION_WORK/watchdog.log" 2>&1

# Boots a fresh overlay of the root. Extra arguments go to systemd-nspawn (a --tmpfs=...).
# Before the boot, files may be put into $MERGED.
station_prepare() {
    mkdir -p "$RUN/upper" "$RUN/work" "$MERGED"
    mount -t overlay overlay -o "lowerdir=$STATION_ROOT,upperdir=$RUN/upper,workdir=$RUN/work" \
        "$MERGED"
    cp "$STATION_DEB" "$MERGED/root/"
}

station_boot() {
    local name
    name=station-$(basename "$RUN" | tr -c 'a-zA-Z0-9\n' '-')
    # No machined nor systemd on this host: not registered, no scope of its own. The console
    # goes to a file; no terminal is asked for.
    # With no systemd on the host to give it a scope, nspawn puts the container beside itself
    # in its own cgroup; two containers in one cgroup would share their units' cgroups (a
    # kill in one reaching the other's processes). A cgroup of its own in each hierarchy.
    local hierarchy
    for hierarchy in /sys/fs/cgroup/systemd /sys/fs/cgroup/unified /sys/fs/cgroup; do
        [ -e "$hierarchy/cgroup.procs" ] || continue
        [ "$hierarchy" = /sys/fs/cgroup ] && [ -e /sys/fs/cgroup/systemd ] && continue
        mkdir "$hierarchy/$name"
        echo "$hierarchy/$name" >>"$RUN/cgroups"
    done
    (
        while read -r group; do echo "$BASHPID" >"$group/cgroup.procs"; done <"$RUN/cgroups"
        exec systemd-nspawn --quiet --directory="$MERGED" --machine="$name" --boot \
            --private-network --register=no --keep-unit --console=pipe "$@"
    ) </dev/null >"$RUN/console.log" 2>&1 &
    NSPAWN_PID=$!
    remember_pid "$NSPAWN_PID"
    local until=$((SECONDS + 30))
    while [ -z "$LEADER" ]; do
        kill -0 "$NSPAWN_PID" 2>/dev/null || {
            cat "$RUN/console.log" >&2
            fail "systemd-nspawn ended before the container started"
        }
        [ $SECONDS -lt $until ] || fail "no container within 30 s"
        LEADER=$(cat "/proc/$NSPAWN_PID/task/$NSPAWN_PID/children" 2>/dev/null | awk '{ print $1 }')
        # The leader is the container's systemd once it has exec'd.
        if [ -n "$LEADER" ] && [ "$(cat "/proc/$LEADER/comm" 2>/dev/null)" != systemd ]; then
            LEADER=
        fi
        [ -n "$LEADER" ] || sleep 0.05
    done
    remember_pid "$LEADER"
    # Until its systemd has its bus up, systemctl cannot ask it.
    local state
    until=$((SECONDS + 60))
    while :; do
        state=$(in_ct_timeout 60 systemctl is-system-running --wait 2>&1 || true)
        case $state in
        "" | *"Failed to connect"*) [ $SECONDS -lt $until ] && sleep 0.1 || break ;;
        *) break ;;
        esac
    done
    case $state in
    running) ;;
    degraded) note "booted degraded: $(in_ct systemctl --failed --no-legend --plain | tr '\n' ' ')" ;;
    *)
        cat "$RUN/console.log" >&2
        fail "the container did not finish booting: '$state'"
        ;;
    esac
    note "booted"
}

# Runs a command inside the container (all its namespaces), with no terminal and a clean
# environment, within SECONDS. Usage: in_ct_timeout SECONDS COMMAND...; in_ct COMMAND (60 s).
in_ct_timeout() {
    local seconds=$1
    shift
    timeout --kill-after=5 "$seconds" nsenter --target "$LEADER" --all -- \
        env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        "$@" </dev/null
}
in_ct() { in_ct_timeout 60 "$@"; }

# Installs the package as a user would, unattended: apt resolves it from the root's own
# packages (the container has no network). Usage: install_package FILE_IN_CONTAINER
install_package() {
    in_ct_timeout 120 env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        --no-install-recommends "$1" >"$RUN/apt.log" 2>&1 || {
        cat "$RUN/apt.log" >&2
        fail "apt-get install $1 failed"
    }
}

# Sets NAME=VALUE in the container's /etc/default/rangeconv, the rest kept.
# Usage: set_default NAME VALUE
set_default() {
    in_ct sed -i "s|^$1=.*|$1=$2|" /etc/default/rangeconv
    in_ct grep -qx "$1=$2" /etc/default/rangeconv || fail "/etc/default/rangeconv has no line $1="
}

# The station the log is made around, and the settings for quick state writes.
STATION_LAT=51.47
STATION_LON=-0.4543
configure_station() {
    set_default RANGECONV_LAT "$STATION_LAT"
    set_default RANGECONV_LON "$STATION_LON"
    set_default RANGECONV_STATE_EVERY "${1:-2s}"
    set_default RANGECONV_EVERY "${2:-2s}"
}

# Makes the log (LINES lines) and starts the decoder's port inside the container's network,
# the program and its files on the host: sbs-feed on 127.0.0.1:30003, the package's default.
# Usage: start_feeder LINES RATE
start_feeder() {
    "$SBS_LOG_GEN" --lat "$STATION_LAT" --lon "$STATION_LON" --lines "$1" -o "$RUN/feed.log"
    : >"$RUN/feed.record"
    nsenter --target "$LEADER" --net -- "$SBS_FEED" --log "$RUN/feed.log" --rate "$2" \
        --record "$RUN/feed.record" --for "$STATION_DEADLINE" >"$RUN/feed.out" 2>&1 &
    FEEDER_PID=$!
    remember_pid "$FEEDER_PID"
    wait_for 10 grep -q '^listening' "$RUN/feed.out" || {
        cat "$RUN/feed.out" >&2
        fail "sbs-feed did not start"
    }
}

# Ends the feeder, so that its record has every connection.
stop_feeder() {
    kill -TERM "$FEEDER_PID" 2>/dev/null || true
    local until=$((SECONDS + 10))
    while kill -0 "$FEEDER_PID" 2>/dev/null && [ $SECONDS -lt $until ]; do sleep 0.1; done
    wait "$FEEDER_PID" 2>/dev/null || true
}

UNIT=rangeconv-survey.service
main_pid() { in_ct systemctl show -P MainPID "$UNIT"; }
invocation() { in_ct systemctl show -P InvocationID "$UNIT"; }
new_run_since() {
    local now
    now=$(invocation) && [ -n "$now" ] && [ "$now" != "$1" ]
}
is_active() { [ "$(in_ct systemctl is-active "$UNIT" || true)" = active ]; }
# The survey's journal lines of one run of the unit. Usage: journal_of INVOCATION_ID
journal_of() { in_ct journalctl --no-pager -o cat "_SYSTEMD_INVOCATION_ID=$1"; }
unit_journal() { in_ct journalctl --no-pager -o cat -u "$UNIT"; }

# Whether a run's journal has a line matching PATTERN. Usage: journal_says INVOCATION PATTERN
journal_says() { journal_of "$1" | grep -qE "$2"; }
# The count before " lines" in a journal line ("..., 1,234 lines, ..."), without its commas.
lines_in() { sed -nE 's/.*[^0-9,]([0-9][0-9,]*) lines.*/\1/p' <<<" $1" | tr -d ,; }
# The lines counted at the last state write of one run, from its journal, or nothing when it
# wrote none. Usage: state_lines_of INVOCATION_ID
state_lines_of() { lines_in "$(journal_of "$1" | grep -E "$STATE_WRITTEN" | tail -1)"; }
# How many state writes a run's journal says; whether more than N.
# Usage: state_writes INVOCATION; more_state_writes INVOCATION N
state_writes() { journal_of "$1" | grep -cE "$STATE_WRITTEN" || true; }
more_state_writes() { [ "$(state_writes "$1")" -gt "$2" ]; }
# The lines of the state a run started from: 0 for none, nothing when it has not said.
# Usage: start_lines_of INVOCATION_ID
start_lines_of() {
    local line
    line=$(journal_of "$1" | grep -m1 -E '^rangeconv: (state read from|no state at)' || true)
    case $line in
    *"no state at"*) echo 0 ;;
    ?*) lines_in "$line" ;;
    esac
}
# The survey's journal line for a state write.
STATE_WRITTEN='^rangeconv: state written'

# /api/coverage.json of the service, fetched inside the container.
coverage_json() { in_ct curl -fsS --max-time 5 http://127.0.0.1:8431/api/coverage.json; }
json_lines() { coverage_json | python3 -c 'import json,sys; print(json.load(sys.stdin)["survey"]["counts"]["lines"])'; }

# Compares the service's coverage (FILE in the container) with an offline survey of LOG on
# the host: the same document but the line that names the input.
# Usage: same_coverage FILE_IN_CONTAINER LOG
same_coverage() {
    in_ct cat "$1" >"$RUN/service.out" || fail "no $1 in the container"
    "$RANGECONV" survey "$2" --lat "$STATION_LAT" --lon "$STATION_LON" -o "$RUN/offline.out" \
        2>"$RUN/offline.err" || {
        cat "$RUN/offline.err" >&2
        fail "the offline survey of $2 failed"
    }
    if ! diff <(grep -v '^{ \(Live\|Log\) ' "$RUN/service.out") \
        <(grep -v '^{ \(Live\|Log\) ' "$RUN/offline.out") >"$RUN/coverage.diff"; then
        head -40 "$RUN/coverage.diff" >&2
        fail "the service's $1 differs from the offline survey of $(wc -l <"$2") lines"
    fi
}

# The lines the survey kept over its runs, as a log: run N of the unit had connection N of
# the feeder, and kept the first of the lines it was sent, as many as the state grew by. What
# a run left in the state, the next run's start line says ("state read from ...: 1,234
# lines"); the journal's last state write of a run says the same, unless the kill came
# between the file's rename and that line. The last run's is the state written at its stop.
# Fails if a run kept more than it was sent, or a state said written was not read.
# Usage: kept_lines OUT INVOCATION...
kept_lines() {
    local out=$1
    shift
    stop_feeder
    local -a first sent runs
    local conn f s
    while read -r _ conn _ f _ s; do
        first+=("$f")
        sent+=("$s")
    done <"$RUN/feed.record"
    runs=("$@")
    [ ${#first[@]} -eq ${#runs[@]} ] ||
        fail "the feeder had ${#first[@]} connections for ${#runs[@]} runs of the survey: $(tr '\n' ';' <"$RUN/feed.record")"
    : >"$out"
    local before=0 run now written kept
    for run in "${!runs[@]}"; do
        written=$(state_lines_of "${runs[run]}")
        if [ $((run + 1)) -lt ${#runs[@]} ]; then
            now=$(start_lines_of "${runs[run + 1]}")
            [ -n "$now" ] || fail "run $((run + 2)) says nothing of the state at its start"
            if [ -n "$written" ] && [ "$written" -gt "$now" ]; then
                fail "run $((run + 1)) wrote a state of $written lines; run $((run + 2)) read one of $now"
            fi
            [ "${written:-$before}" = "$now" ] ||
                note "run $((run + 1)) was killed after writing a state of $now lines, before saying so"
        else
            now=${written:-$before}
        fi
        kept=$((now - before))
        [ $kept -ge 0 ] || fail "run $((run + 1)) left a state of $now lines after one of $before"
        [ $kept -le "${sent[run]}" ] ||
            fail "run $((run + 1)) counted $kept lines of the ${sent[run]} it was sent"
        note "run $((run + 1)): sent ${sent[run]} lines from line $((first[run] + 1)), kept $kept"
        awk -v from="${first[run]}" -v to=$((first[run] + kept)) \
            'NR > to { exit } NR > from' "$RUN/feed.log" >>"$out"
        before=$now
    done
}
