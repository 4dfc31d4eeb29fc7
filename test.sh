#!/usr/bin/env bash
# Builds everything and runs the whole suite, the window's tests offscreen; then runs the
# window's tests once more on a real X server (scripts/x_server.sh). --sanitize builds and
# runs it all with the address and undefined-behaviour sanitizers, in a build folder of its own.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$ROOT/scripts/setup.sh"
NEED_TEST_TOOLS=1

build_dir="$ROOT/build"
options=(-DRANGECONV_WERROR=ON -DRANGECONV_BUILD_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
    build_dir="$ROOT/build-sanitize"
    options+=(-DRANGECONV_SANITIZE=ON)
fi

setup_build "$build_dir" "${options[@]}"
cd "$build_dir"
# The package's tests in a booted container have a stage of their own (scripts/station_tests.sh).
ctest --output-on-failure --parallel "$(nproc)" -LE station
echo "The window's tests on an X server:"
"$ROOT/scripts/x_server.sh" env QT_QPA_PLATFORM=xcb ctest -L gui --output-on-failure
