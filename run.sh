#!/usr/bin/env bash
# Builds the converter and runs it: with no arguments it converts the bundled sample to KML on
# standard output; otherwise the arguments go to rangeconv as they are.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$ROOT/scripts/setup.sh"
setup_build "$ROOT/build" -DRANGECONV_BUILD_TESTS=OFF >&2

if [ $# -eq 0 ]; then
    exec "$ROOT/build/cli/rangeconv" kml "$ROOT/samples/d012.dat"
fi
exec "$ROOT/build/cli/rangeconv" "$@"
