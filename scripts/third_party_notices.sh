#!/usr/bin/env bash
# Prints the notices of what others wrote that the converter's binary carries: cpp-httplib
# (from the dependencies' PREFIX, where scripts/httplib.sh put it) and the live page's map
# library and base map (web/vendor/LICENSES.txt, when the page has them). The Windows and
# ARM packages ship this as LICENSES.txt. Usage: third_party_notices.sh PREFIX
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: third_party_notices.sh PREFIX" >&2; exit 2; }
doc="$1/share/doc/cpp-httplib"
[ -f "$doc/LICENSE" ] || { echo "No $doc/LICENSE: run scripts/httplib.sh first" >&2; exit 1; }

echo "rangeconv carries software of others, under these licences."
echo
echo "== cpp-httplib $(cat "$doc/debian-version"), from Debian's source package cpp-httplib =="
echo
cat "$doc/LICENSE"
vendor="$ROOT/web/vendor/LICENSES.txt"
if [ -f "$vendor" ]; then
    echo
    echo "== The live page's map library and base map (web/vendor/) =="
    echo
    cat "$vendor"
fi
