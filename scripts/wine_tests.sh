#!/usr/bin/env bash
# Runs the converter's tests (label "cli") against build-windows/cli/rangeconv.exe under Wine,
# in a fresh Wine prefix, with the test programs and goldens of the Linux build in build/.
# Called by scripts/windows.sh --test, after the exe is built.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
NEED_TEST_TOOLS=1

exe="$ROOT/build-windows/cli/rangeconv.exe"
[ -f "$exe" ] || { echo "No $exe: run scripts/windows.sh first" >&2; exit 1; }
install_missing wine64
# Debian's wine64 keeps its programs off PATH.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

# The test programs are the Linux build's; the same options as test.sh, so that after it this
# builds nothing.
setup_build "$ROOT/build" -DRANGECONV_WERROR=ON -DRANGECONV_BUILD_TESTS=ON

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: a console program needs neither, and asking for them would wait.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "A fresh Wine prefix in $WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for the whole run rather than one per converter started; it must come first,
# or wineboot starts one that leaves when idle.
"$wineserver" -p
"$wine" wineboot --init >/dev/null 2>&1

# A program under Wine as the tests start one: Unix names and arguments reach Wine in UTF-8
# whatever the caller's locale. Usage: wine_runner RUNNER EXE
wine_runner() {
    cat >"$1" <<RUNNER
#!/bin/sh
export LC_ALL=C.UTF-8
exec "$wine" "$2" "\$@"
RUNNER
    chmod +x "$1"
}
runner="$work/rangeconv"
wine_runner "$runner" "$exe"
# The live page's server alone, for its test (serve_probe_test).
probe_runner="$work/serve-probe"
wine_runner "$probe_runner" "$ROOT/build-windows/tools/serve-probe.exe"

cd "$ROOT/build"
RANGECONV_WINDOWS_CONVERTER="$runner" RANGECONV_WINDOWS_SERVE_PROBE="$probe_runner" ctest -L cli --output-on-failure --parallel "$(nproc)"
