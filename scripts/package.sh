#!/usr/bin/env bash
# Builds the Debian packages, rangeconv and rangeconv-window, into dist/deb/ARCH/: the .debs,
# the .changes and the .buildinfo, with the source package (.dsc and its tarballs) beside them.
# GeographicLib and cpp-httplib travel with the source as component tarballs
# (rangeconv_VERSION.orig-geographiclib.tar.xz, ...-httplib.tar.xz) made from Debian's own
# source packages (fetched once with apt-get source, kept in build-package/), so that the
# package's build fetches nothing. The binaries are built from the unpacked .dsc, never from
# the worktree itself.
# -a arm64|armhf: cross-built with Debian's cross toolchain inside a Debian chroot
# (build-package/chroot, made once with debootstrap): the target's libraries come as multiarch
# packages there, which must never be installed beside this machine's own (scripts/arm.sh).
# The window needs Qt of the target, so the cross builds leave it out (profile
# pkg.rangeconv.nowindow).
# --test: then runs scripts/compare_outputs.sh with a tarball build's rangeconv (build/cli, or
# one built here) against the packaged one (dpkg-deb -x), under qemu-user for ARM.
# Usage: package.sh [-a arm64|armhf] [--test]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
started=$SECONDS

usage() {
    echo "usage: package.sh [-a arm64|armhf] [--test]" >&2
    exit 2
}
arch=$(dpkg --print-architecture)
testing=0
while [ $# -gt 0 ]; do
    case $1 in
    -a)
        [ $# -ge 2 ] || usage
        case $2 in arm64 | armhf) arch=$2 ;; *) usage ;; esac
        shift 2
        ;;
    --test) testing=1; shift ;;
    *) usage ;;
    esac
done
native=$(dpkg --print-architecture)
cross=0
[ "$arch" != "$native" ] && cross=1

install_missing dpkg-dev devscripts debhelper fakeroot xz-utils
work="$ROOT/build-package"
mkdir -p "$work"
jobs=$(nproc)

version=$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Version)
upstream=${version%-*}
# Every file of the tarballs is dated as the changelog's entry: the same tarballs each run.
stamp=@$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Timestamp)
name=rangeconv
orig="$work/${name}_$upstream.orig"

# Debian's sources, fetched once: the component tarballs are made from them once too, so the
# source package stays the same from one run to the next.
fetch_debian_source "$work" geographiclib geographiclib CMakeLists.txt
fetch_debian_source "$work" httplib cpp-httplib httplib.h
for component in geographiclib httplib; do
    tarball="$orig-$component.tar.xz"
    [ -f "$tarball" ] && continue
    echo "Making $(basename "$tarball")"
    # Without quilt's .pc/: apt-get source gave the tree with Debian's patches applied.
    tar -C "$work" --exclude="$component-src/.pc" --transform "s|^$component-src|$component|" \
        --sort=name --owner=0 --group=0 --numeric-owner --mtime="$stamp" -cJf "$tarball.part" "$component-src"
    mv "$tarball.part" "$tarball"
done

# What git knows of the worktree as it is now, edits and new files too, NUL-separated.
# Usage: worktree_files [PATHSPEC...]
worktree_files() {
    (cd "$ROOT" && git ls-files -z --cached --others --exclude-standard -- "$@") |
        (cd "$ROOT" && while IFS= read -r -d '' f; do
            if [ -e "$f" ]; then printf '%s\0' "$f"; fi
        done)
}

# Our own tarball, without debian/.
echo "Making $(basename "$orig.tar.xz") from the worktree"
worktree_files ':!debian' |
    tar -C "$ROOT" --null -T - --transform "s|^|$name-$upstream/|" --sort=name --owner=0 \
        --group=0 --numeric-owner --mtime="$stamp" -cJf "$orig.tar.xz.part"
mv "$orig.tar.xz.part" "$orig.tar.xz"

# The source package, then a fresh unpacking of it to build from.
srcdir="$work/source"
rm -rf "$srcdir" "$work/$name-$upstream"
mkdir -p "$srcdir/$name-$upstream"
tar -C "$srcdir" -xJf "$orig.tar.xz"
for component in geographiclib httplib; do
    mkdir -p "$srcdir/$name-$upstream/$component"
    tar -C "$srcdir/$name-$upstream/$component" --strip-components=1 \
        -xJf "$orig-$component.tar.xz"
    ln -sf "../$(basename "$orig-$component.tar.xz")" "$srcdir/"
done
ln -sf "../$(basename "$orig.tar.xz")" "$srcdir/"
worktree_files debian | tar -C "$ROOT" --null -T - -cf - | tar -C "$srcdir/$name-$upstream" -xf -
(cd "$srcdir" && dpkg-source -q -b "$name-$upstream") >"$work/source.log" 2>&1 || {
    cat "$work/source.log" >&2
    exit 1
}
dsc="$srcdir/${name}_$version.dsc"

out="$ROOT/dist/deb/$arch"
rm -rf "$out"
mkdir -p "$out"

if [ "$cross" = 0 ]; then
    build="$work/$arch"
    rm -rf "$build"
    mkdir -p "$build"
    dpkg-source -q -x "$dsc" "$build/$name-$upstream" >/dev/null
    # What the build lacks, installed from the archive: dpkg-checkbuilddeps names it.
    missing=$(cd "$build/$name-$upstream" && { dpkg-checkbuilddeps 2>&1 || true; } |
        sed -n 's/.*Unmet build dependencies: //p' | sed -E 's/\([^)]*\)//g; s/\|[^ ]*//g; s/:native//g')
    if [ -n "$missing" ]; then
        # shellcheck disable=SC2086
        install_missing $missing
    fi
    echo "Building the packages for $arch in $build (log: $build/build.log)"
    (cd "$build/$name-$upstream" && DEB_BUILD_OPTIONS="parallel=$jobs" \
        dpkg-buildpackage -b -us -uc) >"$build/build.log" 2>&1 || {
        tail -n 60 "$build/build.log" >&2
        exit 1
    }
    results="$build"
    rootfs=/
else
    source "$ROOT/scripts/package_chroot.sh"
    cross_build "$arch" "$dsc" "$jobs"
fi

cp "$results"/*_"$version"_*.deb "$results"/*_"$version"_"$arch".changes \
    "$results"/*_"$version"_"$arch".buildinfo "$out/"
cp "$dsc" "$srcdir"/*.tar.xz "$out/"
echo "Wrote $out:"
(cd "$out" && ls -1 *.deb *.changes)
echo "package.sh: $arch packages in $((SECONDS - started)) s"

if [ "$testing" = 1 ]; then
    extracted="$work/$arch-extracted"
    rm -rf "$extracted"
    dpkg-deb -x "$out/${name}_${version}_$arch.deb" "$extracted"
    # The reference: the tarball build of this worktree, made here when there is none.
    reference="$ROOT/build/cli/rangeconv" gen="$ROOT/build/tools/sbs-log-gen"
    if [ ! -x "$reference" ] || [ ! -x "$gen" ]; then
        refbuild="$work/reference"
        echo "Building the reference converter in $refbuild"
        setup_build "$refbuild" -DRANGECONV_BUILD_GUI=OFF -DRANGECONV_BUILD_TESTS=OFF >/dev/null
        reference="$refbuild/cli/rangeconv" gen="$refbuild/tools/sbs-log-gen"
    fi
    other="$extracted/usr/bin/rangeconv"
    case $arch in
    "$native") ;;
    arm64) other="qemu-aarch64 -L $rootfs $other" ;;
    armhf) other="qemu-arm -L $rootfs $other" ;;
    esac
    "$ROOT/scripts/compare_outputs.sh" --jobs "$jobs" --gen "$gen" "$reference" "$other"
fi
