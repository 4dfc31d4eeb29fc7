#!/usr/bin/env bash
# Redraws docs/live_page.png: the live page of a survey of a generated log (fixed seed and
# start, so a fixed clock) once it is done, in headless Chromium at 1280x800.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
# The browser and its driver, and Debian's python3 with selenium to drive it.
BUILD_PACKAGES+=(python3 python3-selenium chromium chromium-driver)
setup_build "$ROOT/build" -DRANGECONV_BUILD_TESTS=OFF >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$ROOT/build/tools/sbs-log-gen" --seed 7 --start 2026-06-21T06:00:00 --lines 200000 \
    -o "$work/day.log"
mkdir -p "$ROOT/docs"
(cd "$work" && /usr/bin/python3 "$ROOT/tests/browser/page_shot.py" \
    --survey "$ROOT/build/cli/rangeconv" day.log "$ROOT/docs/live_page.png")
echo "wrote $ROOT/docs/live_page.png"
