#!/usr/bin/env bash
# Builds the program and starts the window. With arguments it runs the command-line
# converter instead, the arguments passed to rangeconv as they are: built in build-cli/
# without the window, so that a headless station installs no Qt.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$ROOT/scripts/setup.sh"
if [ $# -eq 0 ]; then
    build="$ROOT/build"
    options=(-DRANGECONV_BUILD_TESTS=OFF)
else
    build="$ROOT/build-cli"
    options=(-DRANGECONV_BUILD_TESTS=OFF -DRANGECONV_BUILD_GUI=OFF)
fi
# The build's progress is kept out of the way of what the program says; a failed build
# shows it all.
mkdir -p "$build"
if ! setup_build "$build" "${options[@]}" >"$build/run-build.log" 2>&1; then
    cat "$build/run-build.log" >&2
    exit 1
fi

if [ $# -eq 0 ]; then
    exec "$build/app/rangeconv-gui"
fi
exec "$build/cli/rangeconv" "$@"
