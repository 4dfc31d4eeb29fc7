#!/usr/bin/env bash
# Runs the tests of an ARM build under qemu-user: arm_tests.sh arm64|armhf. First the
# converter's tests (label "cli") of the Linux build in build/, with its goldens, against
# build-TARGET/cli/rangeconv; then, for arm64, the whole suite of build-arm64 (no window),
# whose test programs run under qemu too; then scripts/compare_outputs.sh against the Linux
# build's converter. Called by scripts/arm.sh --test, after the build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
NEED_TEST_TOOLS=1

target=${1:-}
case $target in
arm64 | armhf) ;;
*)
    echo "usage: arm_tests.sh arm64|armhf" >&2
    exit 2
    ;;
esac
binary="$ROOT/build-$target/cli/rangeconv"
[ -f "$binary" ] || { echo "No $binary: run scripts/arm.sh $target first" >&2; exit 1; }
install_missing qemu-user

# The test programs are the Linux build's; the same options as test.sh, so that after it this
# builds nothing.
setup_build "$ROOT/build" -DRANGECONV_WERROR=ON -DRANGECONV_BUILD_TESTS=ON

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runner="$work/rangeconv"
cat >"$runner" <<RUNNER
#!/bin/sh
exec "$ROOT/scripts/qemu_run.sh" $target "$binary" "\$@"
RUNNER
chmod +x "$runner"
# The live page's server alone, for its test (serve_probe_test).
probe_runner="$work/serve-probe"
cat >"$probe_runner" <<RUNNER
#!/bin/sh
exec "$ROOT/scripts/qemu_run.sh" $target "$ROOT/build-$target/tools/serve-probe" "\$@"
RUNNER
chmod +x "$probe_runner"
# A glibc that would mix with the toolchain's is said once here, not in every test.
"$runner" --version >/dev/null

echo "The converter's tests against the $target build under qemu:"
(cd "$ROOT/build" &&
    RANGECONV_CONVERTER="$runner" RANGECONV_SERVE_PROBE="$probe_runner" ctest -L cli --output-on-failure --parallel "$(nproc)")

if [ "$target" = arm64 ]; then
    echo "The arm64 build's suite under qemu:"
    (cd "$ROOT/build-arm64" && ctest --output-on-failure --parallel "$(nproc)")
fi

# Beyond the goldens: a fixed set of commands on large generated inputs, the outputs' hashes
# against the Linux build's.
echo "The $target build's outputs against the Linux build's:"
"$ROOT/scripts/compare_outputs.sh" "$ROOT/build/cli/rangeconv" "$runner"
