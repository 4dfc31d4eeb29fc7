#!/usr/bin/env bash
# Builds the program and starts the window. With arguments it runs the command-line
# converter instead, the arguments passed to rangeconv as they are.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$ROOT/scripts/setup.sh"
# The build's progress is kept out of the way of what the program says; a failed build
# shows it all.
mkdir -p "$ROOT/build"
if ! setup_build "$ROOT/build" -DRANGECONV_BUILD_TESTS=OFF >"$ROOT/build/run-build.log" 2>&1; then
    cat "$ROOT/build/run-build.log" >&2
    exit 1
fi

if [ $# -eq 0 ]; then
    exec "$ROOT/build/app/rangeconv-gui"
fi
exec "$ROOT/build/cli/rangeconv" "$@"
