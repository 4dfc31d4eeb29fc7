#!/usr/bin/env bash
# Builds the benchmarks in Release, generates their inputs (in bench/out/data, kept for the
# next run), runs them all and prints one table. Extra arguments go to every benchmark,
# e.g. --benchmark_repetitions=5.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
# zstd and xz-utils: zstdcat and xzcat, the yardsticks of the survey's zstd and xz rows.
# python3-selenium, chromium and chromium-driver: the live page's first draw in a browser.
BUILD_PACKAGES+=(libbenchmark-dev python3 xvfb xauth libxcb1-dev zstd xz-utils python3-selenium
    chromium chromium-driver)

out="$ROOT/bench/out"
build="$out/build"
mkdir -p "$out"
echo "Building the benchmarks (log: $out/build.log)"
if ! setup_build "$build" -DCMAKE_BUILD_TYPE=Release -DRANGECONV_BUILD_TESTS=OFF \
    -DRANGECONV_BUILD_BENCH=ON >"$out/build.log" 2>&1; then
    cat "$out/build.log" >&2
    exit 1
fi

export RANGECONV_BENCH_DATA="$out/data"
args=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@")
run() {
    local name=$1
    shift
    echo "Running $name (log: $out/$name.log)"
    "$@" "$build/bench/$name" "${args[@]}" --benchmark_out="$out/$name.json" \
        --benchmark_out_format=json >"$out/$name.log" 2>&1 || {
        cat "$out/$name.log" >&2
        exit 1
    }
}
run core_bench
run cli_bench
run survey_bench
run window_bench env QT_QPA_PLATFORM=offscreen
run startup_bench "$ROOT/scripts/x_server.sh" env QT_QPA_PLATFORM=xcb
echo "Running serve_bench (log: $out/serve_bench.log)"
python3 "$ROOT/bench/serve_bench.py" "$build/cli/rangeconv" "$build/tools/sbs-log-gen" \
    "$RANGECONV_BENCH_DATA" "$@" >"$out/serve_bench.json" 2>"$out/serve_bench.log" || {
    cat "$out/serve_bench.log" >&2
    exit 1
}
# A small soak: three simulated days of a quiet sky, in seconds; the week of a busy station
# is run by hand (README, Performance).
echo "Running soak (log: $out/soak.log)"
python3 "$ROOT/bench/soak.py" "$build/cli/rangeconv" "$build/tools/sbs-log-gen" --days 3 \
    --aircraft 20 --restart-every 8 --kill-every 3 --hups 2 --sample-every 0.05 "$@" \
    >"$out/soak.log" 2>&1 || {
    cat "$out/soak.log" >&2
    exit 1
}
echo "Running page_bench (log: $out/page_bench.log)"
/usr/bin/python3 "$ROOT/bench/page_bench.py" --survey "$build/cli/rangeconv" \
    --log-gen "$build/tools/sbs-log-gen" --data "$out/data" "${args[@]}" >"$out/page_bench.log" 2>&1 || {
    cat "$out/page_bench.log" >&2
    exit 1
}
echo
python3 "$ROOT/bench/table.py" "$out"/{core,cli,window,startup,survey}_bench.json
cat "$out/serve_bench.json"
echo
cat "$out/page_bench.log"
echo
cat "$out/soak.log"
