#!/usr/bin/env bash
# Redraws docs/window.png: the window after a KML conversion of the bundled range file,
# drawn offscreen with the clock fixed.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
setup_build "$ROOT/build" -DRANGECONV_BUILD_TESTS=OFF >&2
mkdir -p "$ROOT/docs"
QT_QPA_PLATFORM=offscreen "$ROOT/build/tools/window_screenshot" "$ROOT/samples/d012.dat" \
    "$ROOT/docs/window.png"
echo "wrote $ROOT/docs/window.png"
