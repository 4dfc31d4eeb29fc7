#!/usr/bin/env bash
# Builds the program and starts the window. With arguments it runs the command-line
# converter instead, the arguments passed to rangeconv as they are.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$ROOT/scripts/setup.sh"
setup_build "$ROOT/build" -DRANGECONV_BUILD_TESTS=OFF >&2

if [ $# -eq 0 ]; then
    exec "$ROOT/build/app/rangeconv-gui"
fi
exec "$ROOT/build/cli/rangeconv" "$@"
