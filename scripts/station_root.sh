#!/usr/bin/env bash
# Makes the Debian 12 root that the station tests boot, once, and prints its path. The root is
# kept in the build folder under a name with ROOT_VERSION: bump it when what goes in changes,
# and the next run makes a new one (older ones are removed). Each test boots an overlay of it,
# so the cached root itself is never written to.
# Usage: scripts/station_root.sh [BUILD_DIR]   (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$ROOT/build}")
ROOT_VERSION=2
# systemd and dbus boot it; lighttpd serves the page; curl asks for it from inside. The
# container has no network: what the package depends on by name (debian/control) must be in
# the root already, and a change there makes a new root too.
INCLUDE=systemd,systemd-sysv,dbus,lighttpd,curl
package_depends=$(
    awk '/^Package: / { ours = ($2 == "rangeconv") } ours && /^Depends:/ { sub(/^Depends:/, ""); print; exit }' \
        "$ROOT/debian/control" 2>/dev/null | tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/\$\{[^}]*\}//; s/[[:space:]]//g' |
        grep -v '^$' | sort -u | paste -sd, || true
)
[ -n "$package_depends" ] && INCLUDE=$INCLUDE,$package_depends

deps="$BUILD_DIR/_deps"
root="$deps/station-root-$ROOT_VERSION"
mkdir -p "$deps"
# One maker at a time; the others wait for its root.
exec 9>"$deps/station-root.lock"
flock 9
if [ -f "$root/.complete" ] && [ "$(cut -d' ' -f3 "$root/.complete")" = "$INCLUDE" ]; then
    echo "$root"
    exit 0
fi
[ "$(id -u)" -eq 0 ] || { echo "station_root.sh: debootstrap needs root" >&2; exit 1; }
command -v debootstrap >/dev/null || {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap \
        >&2
}

source "$ROOT/scripts/debian_mirror.sh"
mirror=$(debian_mirror)

# Older versions of the root are of no more use.
for old in "$deps"/station-root-*; do
    case $old in "$root" | "$root.log") continue ;; esac
    [ -e "$old" ] && rm -rf --one-file-system "$old"
done
rm -rf --one-file-system "$root"
start=$SECONDS
echo "Making the station's Debian 12 root in $root from $mirror" >&2
debootstrap --variant=minbase --include="$INCLUDE" bookworm "$root" "$mirror" \
    >"$root.log" 2>&1 || {
    tail -20 "$root.log" >&2
    echo "station_root.sh: debootstrap failed (the whole log: $root.log)" >&2
    exit 1
}
# Each boot gets a machine id of its own; no console login waits on the terminal.
: >"$root/etc/machine-id"
rm -f "$root/etc/systemd/system/getty.target.wants/"* \
    "$root/etc/systemd/system/multi-user.target.wants/e2scrub_reap.service"
ln -sf /dev/null "$root/etc/systemd/system/console-getty.service"
ln -sf /dev/null "$root/etc/systemd/system/apt-daily.timer"
ln -sf /dev/null "$root/etc/systemd/system/apt-daily-upgrade.timer"
apt-get -o RootDir="$root" clean 2>/dev/null || rm -f "$root"/var/cache/apt/archives/*.deb
echo "$ROOT_VERSION $mirror $INCLUDE" >"$root/.complete"
echo "The root took $((SECONDS - start)) s" >&2
echo "$root"
