#!/usr/bin/env bash
# Runs one fixed set of commands with two converters on the same generated inputs and compares
# the SHA-256 of everything they give: standard output, standard error, the files written, and
# the exit status. Beyond the goldens' small inputs, these stress rounding: 100,000-line range
# files at stations on the equator's crossing with Greenwich, at 78 N, either side of the
# antimeridian, far south and at the window's home; layered and readsb outlines there; SBS
# logs surveyed with one thread and with several.
#
# usage: scripts/compare_outputs.sh [--gen CMD] [--jobs N] [--keep DIR] REFERENCE OTHER
#   REFERENCE, OTHER  commands that run a converter, as one word each:
#                     "build/cli/rangeconv" "qemu-aarch64 -L /usr/aarch64-linux-gnu arm/rangeconv"
#   --gen CMD         the SBS log generator (default build/tools/sbs-log-gen); it and
#                     REFERENCE make the inputs, OTHER only converts them
#   --jobs N          commands at once (default: every core)
#   --keep DIR        make everything in DIR, a new folder, and leave it there
# One line per output that differs, then "N outputs, M identical"; exit status 1 when any
# differs, 2 for a usage error, a converter that does not start or inputs not made.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
started=$SECONDS

usage() {
    sed -n '9,17s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2
    exit 2
}

gen="$ROOT/build/tools/sbs-log-gen"
jobs=$(nproc)
keep=
while [ $# -gt 0 ]; do
    case $1 in
    --gen) [ $# -ge 2 ] || usage; gen=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] && [[ $2 =~ ^[1-9][0-9]*$ ]] || usage; jobs=$2; shift 2 ;;
    --keep) [ $# -ge 2 ] || usage; keep=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "compare_outputs.sh: unknown option $1" >&2; usage ;;
    *) break ;;
    esac
done
[ $# -eq 2 ] || usage
read -ra reference <<<"$1"
read -ra other <<<"$2"
read -ra generator <<<"$gen"
[ ${#reference[@]} -gt 0 ] && [ ${#other[@]} -gt 0 ] && [ ${#generator[@]} -gt 0 ] || usage
# A converter that does not start would differ everywhere: say so once instead.
for side in reference other; do
    declare -n command=$side
    status=0
    version=$("${command[@]}" --version 2>&1 </dev/null) || status=$?
    if [ "$status" -ne 0 ]; then
        echo "compare_outputs.sh: the $side converter does not run: ${command[*]} --version" \
            "exits $status${version:+: $version}" >&2
        exit 2
    fi
    echo "$side: ${command[*]}: $version" >&2
    unset -n command
done

if [ -n "$keep" ]; then
    mkdir "$keep" || exit 2
    work=$(cd "$keep" && pwd)
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
# Every command names the same paths on both sides, so that file names echoed in outputs
# (a layered document's name, a title, a message) are the same too.
case $work in *[[:space:]]*)
    echo "compare_outputs.sh: $work: a folder without blanks, please" >&2
    exit 2
    ;;
esac
in=$work/in
mkdir -p "$in"

# The clock every dated output is fixed at.
T=2026-06-21T14:05:33
# name:lat:lon, as typed; as many digits as a station's settings hold.
stations=(
    equator:0:0
    n78:78.22319874:15.62670913
    east:52.83197154:179.98734021
    west:-17.75362088:-179.99215470
    south:-77.84629305:166.66832117
    home:48.49279513007906:135.06449582576704
)

python3 "$ROOT/scripts/compare_inputs.py" "$in" 100000 "${stations[@]}" || exit 2

# SBS logs, within the generator's 70 degrees: one with MLAT and untimed lines at the home, one
# gzip next to the antimeridian, one in the south.
"${generator[@]}" --lat 48.49279513007906 --lon 135.06449582576704 --lines 200000 --seed 7 \
    --mlat-every 40 --untimed-every 500 -o "$in/home.log" || exit 2
"${generator[@]}" --lat 52.83197154 --lon 179.98734021 --lines 200000 --seed 8 --gzip \
    -o "$in/east.log.gz" || exit 2
"${generator[@]}" --lat -69.4012375 --lon -179.9020344 --lines 200000 --seed 9 \
    -o "$in/south.log" || exit 2

# The GeoJSON reader's input is what the reference's geojson writes.
for s in "${stations[@]}"; do
    IFS=: read -r name lat lon <<<"$s"
    "${reference[@]}" geojson "$in/$name.out" --lat "$lat" --lon "$lon" >"$in/$name.geojson" ||
        exit 2
done

# The exit status a case should end with (=N, 0 when not given), its name, then the
# arguments; @OUT is a file the command writes.
cases=()
add() {
    case $1 in =*) cases+=("${1#=} ${*:2}") ;; *) cases+=("0 $*") ;; esac
}
for s in "${stations[@]}"; do
    IFS=: read -r name lat lon <<<"$s"
    at=(--lat "$lat" --lon "$lon")
    r=$in/$name.dat l=$in/$name.out j=$in/$name.json g=$in/$name.geojson
    add "kml-$name" kml "$r" "${at[@]}" --time $T
    add "kml-geodesic-$name" kml "$r" "${at[@]}" --time $T --projection geodesic
    add "out-$name" out "$r" "${at[@]}" --time $T --dir C:\\range -o @OUT
    # The outline writes kml's numbers, joined by their signs: where those matter is enough,
    # the geodesic being the slowest command under emulation.
    case $name in equator | west)
        add "out-geodesic-$name" out "$r" "${at[@]}" --time $T --projection geodesic ;;
    esac
    add "geojson-$name" geojson "$r" "${at[@]}"
    add "geojson-geodesic-$name" geojson "$r" "${at[@]}" --projection geodesic
    # A range beyond the earth's circumference has no place in the diagram: the message counts.
    add =1 "svg-$name" svg "$r" "${at[@]}" --time $T -o @OUT
    add "stats-$name" stats "$r" "${at[@]}"
    add "stats-json-geodesic-$name" stats "$r" "${at[@]}" --json --projection geodesic
    add "layers-layered-$name" layers "$l" "${at[@]}" --layers 25,26,27,28,29
    add "geojson-layered-$name" geojson "$l" "${at[@]}"
    add "svg-layered-$name" svg "$l" "${at[@]}" --time $T -o @OUT
    add "stats-json-layered-$name" stats "$l" "${at[@]}" --json
    add "layers-readsb-$name" layers "$j" "${at[@]}" --layers 25,26,27,28,29
    add "geojson-readsb-$name" geojson "$j" "${at[@]}"
    add "svg-readsb-$name" svg "$j" "${at[@]}" --time $T -o @OUT
    add "stats-readsb-$name" stats "$j" "${at[@]}"
    add "geojson-geojson-$name" geojson "$g"
    add "stats-json-geojson-$name" stats "$g" --json
done
home=(--lat 48.49279513007906 --lon 135.06449582576704)
east=(--lat 52.83197154 --lon 179.98734021)
south=(--lat -69.4012375 --lon -179.9020344)
add survey-home-1 survey "$in/home.log" "${home[@]}" --threads 1 --time $T
add survey-home-4 survey "$in/home.log" "${home[@]}" --threads 4 --time $T
add survey-home-mlat-3 survey "$in/home.log" "${home[@]}" --threads 3 --mlat --no-confirm --time $T
add survey-home-merge-2 survey "$in/home.log" "${home[@]}" --threads 2 --merge "$in/home.out" \
    --as stats --time $T
add survey-home-kml-2 survey "$in/home.log" "${home[@]}" --threads 2 --as kml --time $T -o @OUT
add survey-east-geojson-1 survey "$in/east.log.gz" "${east[@]}" --threads 1 --as geojson
add survey-east-geojson-3 survey "$in/east.log.gz" "${east[@]}" --threads 3 --as geojson
add survey-east-svg-2 survey "$in/east.log.gz" "${east[@]}" --threads 2 --as svg --time $T -o @OUT
add survey-south-stats-1 survey "$in/south.log" "${south[@]}" --threads 1 --as stats --json
add survey-south-stats-4 survey "$in/south.log" "${south[@]}" --threads 4 --as stats --json
add survey-south-range-2 survey "$in/south.log" "${south[@]}" --threads 2 --as range

# The two texts' line counts, and how many lines differ (of the side that has more changed).
lines_apart() {
    local changes gone new
    changes=$(diff --text <(tr -d '\r' <"$1") <(tr -d '\r' <"$2") || true)
    gone=$(grep -c '^<' <<<"$changes" || true)
    new=$(grep -c '^>' <<<"$changes" || true)
    echo "lines $(wc -l <"$1") against $(wc -l <"$2"), $((gone > new ? gone : new)) differing"
}

# Compares case $1's two sides: a line per difference, then "outputs identical statuses_ok".
compare_case() {
    local expected=$1 name=$2 a=$work/reference/$2 b=$work/other/$2
    local outputs=0 identical=0 status_ok=0 sa sb
    sa=$(cat "$a/status") sb=$(cat "$b/status")
    # A reference that fails where it should not compares nothing worth comparing.
    if [ "$sa" != "$expected" ]; then
        echo "$name: the reference exits $sa, not $expected: $(head -c 200 "$a/stderr")"
    elif [ "$sb" != "$expected" ]; then
        echo "$name: exit status $expected, other $sb"
    else
        status_ok=1
    fi
    local f x y
    local -A seen=()
    for f in stdout stderr $(cd "$a" && find files -type f) $(cd "$b" && find files -type f); do
        [ -n "${seen[$f]:-}" ] && continue
        seen[$f]=1
        outputs=$((outputs + 1))
        if [ ! -f "$a/$f" ] || [ ! -f "$b/$f" ]; then
            echo "$name: $f written by $([ -f "$a/$f" ] && echo the reference || echo the other) only"
            continue
        fi
        x=$(sha256sum <"$a/$f") y=$(sha256sum <"$b/$f")
        if [ "$x" = "$y" ]; then
            identical=$((identical + 1))
        else
            echo "$name: $f differs: ${x:0:12} against ${y:0:12}, $(lines_apart "$a/$f" "$b/$f")"
        fi
    done
    echo "$outputs $identical $status_ok"
}

# Runs case $1 with both converters, one after the other in the same folder: a written file's
# own path is echoed in some outputs (a layered KML's name). Each side's standard output,
# standard error, status and files/ land in $work/SIDE/CASE; the comparison in
# $work/report/CASE. Without --keep only outputs that differ stay.
run() {
    local args expected name
    read -ra args <<<"$1"
    expected=${args[0]} name=${args[1]}
    args=("${args[@]:2}")
    local dir=$work/run/$name i
    for i in "${!args[@]}"; do
        [ "${args[$i]}" = @OUT ] && args[$i]=$dir/output
    done
    local side
    for side in reference other; do
        local command=("${reference[@]}") into=$work/$side/$name status=0
        [ "$side" = other ] && command=("${other[@]}")
        mkdir -p "$dir" "$into"
        "${command[@]}" "${args[@]}" </dev/null >"$into/stdout" 2>"$into/stderr" || status=$?
        echo "$status" >"$into/status"
        mv "$dir" "$into/files"
    done
    compare_case "$expected" "$name" >"$work/report/$name"
    if [ -z "$keep" ] && [ "$(wc -l <"$work/report/$name")" -eq 1 ]; then
        rm -rf "${work:?}/reference/$name" "${work:?}/other/$name"
    fi
}

mkdir -p "$work/report"
echo "${#cases[@]} commands with each converter, $jobs at once, in $work" >&2
running=0
for c in "${cases[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run "$c" &
    running=$((running + 1))
done
wait

outputs=0 identical=0 statuses=0
for c in "${cases[@]}"; do
    read -r _ name _ <<<"$c"
    report=$work/report/$name
    if [ ! -s "$report" ]; then
        echo "$name: not compared" # the run itself failed, say for want of disk space
        outputs=$((outputs + 1))
        continue
    fi
    head -n -1 "$report"
    read -r o i s < <(tail -n 1 "$report")
    outputs=$((outputs + o)) identical=$((identical + i)) statuses=$((statuses + s))
done
echo "$outputs outputs, $identical identical; ${#cases[@]} commands, $statuses exiting as they should" \
    "($((SECONDS - started)) s)"
[ "$outputs" -eq "$identical" ] && [ "$statuses" -eq "${#cases[@]}" ]
