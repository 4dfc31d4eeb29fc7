# Sourced by the scripts that debootstrap a Debian 12 root (station_root.sh, package_chroot.sh).

# Prints the machine's own Debian mirror for bookworm: the first deb line of the .list files,
# or else the first deb822 entry of the .sources files; deb.debian.org when there is none.
debian_mirror() {
    local mirror
    mirror=$(
        {
            cat /etc/apt/sources.list 2>/dev/null
            cat /etc/apt/sources.list.d/*.list 2>/dev/null
        } | awk '$1 == "deb" && $3 ~ /^bookworm$/ { print $2; exit }' || true
    )
    if [ -z "$mirror" ]; then
        mirror=$(awk '
            /^$/ { if (deb && bookworm && uri != "") { print uri; exit } deb = bookworm = 0; uri = "" }
            /^Types:/ && / deb( |$)/ { deb = 1 }
            /^URIs:/ { uri = $2 }
            /^Suites:/ && / bookworm( |$)/ { bookworm = 1 }
            END { if (deb && bookworm && uri != "") print uri }
        ' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 || true)
    fi
    echo "${mirror:-http://deb.debian.org/debian}"
}
