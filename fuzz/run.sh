#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for SECONDS (default 60), as many at a time as
# there are processors. Fails when any of them finds a crash, a leak, a hang or a sanitizer
# report, and says where the input that shows it was written.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FUZZ="$ROOT/fuzz"
OUT="$FUZZ/out"
SECONDS_EACH=${1:-60}
source "$ROOT/scripts/setup.sh"

install_missing cmake make clang libclang-rt-14-dev zlib1g-dev libzstd-dev liblzma-dev \
    nlohmann-json3-dev dpkg-dev gzip zstd xz-utils
CXX_COMPILER=$(command -v clang++-14 || command -v clang++)
build_geographiclib "$OUT/build" -DCMAKE_CXX_COMPILER="$CXX_COMPILER"
# The build configures every library, the live page's server among them.
build_httplib "$OUT/build"

mkdir -p "$OUT"
echo "Building the fuzzers in $OUT/build"
if ! {
    cmake -S "$ROOT" -B "$OUT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER="$CXX_COMPILER" -DCMAKE_PREFIX_PATH="$OUT/build/_deps/prefix" \
        -DRANGECONV_BUILD_FUZZERS=ON \
        -DRANGECONV_BUILD_GUI=OFF -DRANGECONV_BUILD_TESTS=OFF &&
        cmake --build "$OUT/build" --target fuzzers --parallel "$(nproc)"
} >"$OUT/build.log" 2>&1; then
    cat "$OUT/build.log" >&2
    exit 1
fi
BIN="$OUT/build/fuzz"

# Seeds: the test fixtures, and what make_seeds writes (byte forms, settings files, a whole
# layer). The layered fuzzer's first byte picks the layers, so the fixtures get one in front:
# all layers and home.
CORPUS="$OUT/corpus"
mkdir -p "$CORPUS"/{range,layered,section_file,object_text,readsb,vrs,heywhatsthat,geojson,sbs}
mkdir -p "$CORPUS"/{log_input,survey_state}
cp "$ROOT"/tests/data/*.dat "$ROOT"/tests/data/*.bin "$CORPUS/range/"
for target in readsb vrs heywhatsthat; do
    cp "$ROOT"/tests/data/"$target"_*.json "$CORPUS/$target/"
done
cp "$ROOT"/tests/data/*.geojson.golden "$CORPUS/geojson/"
for file in "$ROOT"/tests/data/*.out; do
    { printf '\x3f'; cat "$file"; } >"$CORPUS/layered/$(basename "$file")"
done
cp "$ROOT"/tests/data/settings/* "$CORPUS/section_file/"
# The SBS fuzzer's first byte picks the station and whether reports need confirming.
for file in "$ROOT"/tests/data/survey/*.sbs "$ROOT"/tests/data/survey_variants/*.sbs; do
    { printf '\x00'; cat "$file"; } >"$CORPUS/sbs/$(basename "$file")"
    { printf '\x86'; cat "$file"; } >"$CORPUS/sbs/nc-$(basename "$file")"
done
# The log inputs: the SBS fixtures plain and as each tool writes them, in one member and in
# two.
for file in "$ROOT"/tests/data/survey/*.sbs; do
    name=$(basename "$file")
    cp "$file" "$CORPUS/log_input/$name"
    gzip -c "$file" >"$CORPUS/log_input/$name.gz"
    zstd -q -c "$file" >"$CORPUS/log_input/$name.zst"
    xz -c "$file" >"$CORPUS/log_input/$name.xz"
    half=$(($(stat -c %s "$file") / 2))
    for tool in "zstd -q" xz; do
        { head -c "$half" "$file" | $tool -c; tail -c +"$((half + 1))" "$file" | $tool -c; } \
            >"$CORPUS/log_input/$name.two.${tool%% *}"
    done
done
"$BIN/make_seeds" "$CORPUS"
# Inputs that once failed stay seeds, so each run starts from them.
for target in range layered section_file object_text readsb vrs heywhatsthat geojson sbs log_input \
    survey_state; do
    if [ -d "$ROOT/tests/data/fuzz/$target" ]; then
        cp "$ROOT/tests/data/fuzz/$target"/* "$CORPUS/$target/"
    fi
done

# target, longest input: range lines are short; a layered file needs 360 bearings per layer;
# settings files stay a few kilobytes, and a larger one can inflate a thousandfold; a JSON
# outline of 360 points has a few kilobytes; SBS lines have a hundred bytes each; a compressed
# log of a few kilobytes holds several frames or streams; a state of a few aircraft a few.
TARGETS=("range 4096" "layered 20000" "section_file 8192" "object_text 8192" "readsb 16384"
    "vrs 16384" "heywhatsthat 16384" "geojson 16384" "sbs 8192" "log_input 8192"
    "survey_state 8192")

# Leaves its result in OUT/TARGET.status: 0 when the fuzzer found nothing.
run_one() {
    local target=$1 max_len=$2
    local artifacts="$OUT/artifacts/$target"
    mkdir -p "$artifacts"
    local options=(-max_total_time="$SECONDS_EACH" -max_len="$max_len" -timeout=10
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/")
    [ -f "$FUZZ/$target.dict" ] && options+=(-dict="$FUZZ/$target.dict")
    local status=0
    "$BIN/${target}_fuzzer" "${options[@]}" "$CORPUS/$target" >"$OUT/$target.log" 2>&1 ||
        status=$?
    echo "$status" >"$OUT/$target.status"
    if [ "$status" -eq 0 ]; then
        echo "$target: nothing found, $(grep -o 'number_of_executed_units: *[0-9]*' \
            "$OUT/$target.log" | grep -o '[0-9]*$') inputs run"
        return
    fi
    echo "$target: FINDING (exit $status), log in $OUT/$target.log"
    grep -E '^==[0-9]+==ERROR|SUMMARY:|runtime error|fuzz case:|Test unit written to' \
        "$OUT/$target.log" | sed 's/^/    /' || true
}

echo "Running each fuzzer for $SECONDS_EACH s"
rm -rf "$OUT/artifacts" "$OUT"/*.status
for entry in "${TARGETS[@]}"; do
    # One fuzzer per processor: wait for one to end before starting the next.
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
        wait -n || true
    done
    run_one $entry &
done
wait

failed=0
for entry in "${TARGETS[@]}"; do
    target=${entry%% *}
    [ "$(cat "$OUT/$target.status" 2>/dev/null)" = 0 ] || failed=1
done
if [ "$failed" -ne 0 ]; then
    echo "Fuzzing found problems; the inputs that show them are in $OUT/artifacts/" >&2
    exit 1
fi
echo "No findings."
