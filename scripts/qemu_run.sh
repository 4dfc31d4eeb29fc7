#!/bin/sh
# Runs an ARM program of this project under qemu-user: qemu_run.sh arm64|armhf PROGRAM [ARGS...]
# The loader and glibc are the cross toolchain's own, in /usr/aarch64-linux-gnu or
# /usr/arm-linux-gnueabihf. The loader also looks in /lib/TRIPLET and /usr/lib/TRIPLET, where a
# multiarch package (libc6:arm64, pulled in by zlib1g-dev:arm64 and the like) puts a newer
# glibc: mixed with the toolchain's, every program that starts a thread hangs or crashes. So
# such a glibc is refused, with what to do, rather than run into.
arch=${1:-}
case $arch in
arm64) triplet=aarch64-linux-gnu cpu=aarch64 ;;
armhf) triplet=arm-linux-gnueabihf cpu=arm ;;
*)
    echo "usage: qemu_run.sh arm64|armhf PROGRAM [ARGS...]" >&2
    exit 125
    ;;
esac
shift
for dir in /lib/$triplet /usr/lib/$triplet; do
    for glibc in "$dir"/libc.so.* "$dir"/ld-linux*.so.*; do
        [ -e "$glibc" ] || continue
        owner=$(dpkg -S "$glibc" 2>/dev/null | cut -d: -f1-2 | head -n 1)
        echo "qemu_run.sh: $glibc is a multiarch glibc${owner:+ (from $owner)}; the programs" \
            "run on the cross toolchain's own in /usr/$triplet and hang when the two mix." \
            "Remove the multiarch packages (apt-get purge '*:$arch') and build what the" \
            "target needs from source, as scripts/arm.sh does." >&2
        exit 125
    done
done
exec "qemu-$cpu" -L "/usr/$triplet" "$@"
