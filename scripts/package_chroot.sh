# The cross builds of the Debian packages, inside a Debian 12 chroot made once with debootstrap
# in build-package/chroot: there the target's libraries are multiarch packages (zlib1g-dev:arm64
# ...), as a Debian cross build wants them, while this machine keeps none (scripts/arm.sh
# refuses them: they bring a second glibc that hangs threaded programs under qemu). The chroot
# also serves as qemu's library root for package.sh --test.
# Sourced by package.sh. Usage: cross_build ARCH DSC JOBS; sets results and rootfs.

chroot_dir="$work/chroot"
# The archive this machine uses, for debootstrap and the chroot's apt.
source "$ROOT/scripts/debian_mirror.sh"
chroot_mirror=$(debian_mirror)

# Runs COMMAND... as root inside the chroot, with /proc mounted for the time.
in_chroot() {
    mountpoint -q "$chroot_dir/proc" || mount -t proc proc "$chroot_dir/proc"
    local status=0
    chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@" || status=$?
    umount "$chroot_dir/proc" || true
    return "$status"
}

make_chroot() {
    [ -f "$chroot_dir/.made" ] && return 0
    install_missing debootstrap
    # Never into a mounted /proc.
    ! mountpoint -q "$chroot_dir/proc" || umount "$chroot_dir/proc"
    rm -rf "$chroot_dir"
    echo "Making a Debian 12 chroot in $chroot_dir (log: $work/chroot.log)"
    debootstrap --variant=buildd bookworm "$chroot_dir" "$chroot_mirror" >"$work/chroot.log" 2>&1 || {
        tail -n 30 "$work/chroot.log" >&2
        return 1
    }
    touch "$chroot_dir/.made"
}

# The cross toolchain and the build dependencies of the package without the window, for ARCH.
# pandoc and systemd (man pages, systemd.pc) are tools of the build machine that Debian does not
# mark Multi-Arch: foreign, so they are installed native and the build skips dpkg's check.
chroot_packages() {
    local arch=$1
    local wanted=(debhelper cmake pkg-config pandoc systemd bash-completion po-debconf
        nlohmann-json3-dev fakeroot "crossbuild-essential-$arch" "zlib1g-dev:$arch"
        "libzstd-dev:$arch" "liblzma-dev:$arch" "libstdc++6:$arch")
    local stamp="$chroot_dir/.packages-$arch" list
    list=$(printf '%s\n' "${wanted[@]}")
    [ "$(cat "$stamp" 2>/dev/null)" = "$list" ] && return 0
    echo "Installing the $arch build dependencies in the chroot (log: $work/chroot.log)"
    {
        in_chroot dpkg --add-architecture "$arch" &&
            in_chroot apt-get update -qq &&
            in_chroot apt-get install -y -qq --no-install-recommends "${wanted[@]}"
    } >>"$work/chroot.log" 2>&1 || {
        tail -n 30 "$work/chroot.log" >&2
        return 1
    }
    printf '%s\n' "$list" >"$stamp"
}

cross_build() {
    local arch=$1 dsc=$2 jobs=$3
    make_chroot
    chroot_packages "$arch"
    local inside=/build/$arch
    local build="$chroot_dir$inside"
    rm -rf "$build"
    mkdir -p "$build"
    cp "$dsc" "$(dirname "$dsc")"/*.tar.xz "$build/"
    echo "Building the packages for $arch in $build (log: $build/build.log)"
    in_chroot sh -c "cd $inside && dpkg-source -q -x $(basename "$dsc") src >/dev/null &&
        cd src && DEB_BUILD_OPTIONS='nocheck parallel=$jobs' \
        dpkg-buildpackage -a $arch -Ppkg.rangeconv.nowindow -d -b -us -uc" \
        >"$build/build.log" 2>&1 || {
        tail -n 60 "$build/build.log" >&2
        exit 1
    }
    results=$build
    rootfs=$chroot_dir
}
