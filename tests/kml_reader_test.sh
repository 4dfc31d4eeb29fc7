#!/usr/bin/env bash
# KML written by rangeconv, read back by other tools: xmllint checks it is well-formed XML
# and GDAL must find every bearing as a vertex of the line string.
# Usage: kml_reader_test.sh RANGECONV_BINARY
set -euo pipefail

rangeconv=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

# Missing tools fail the test: the project's set-up installs them.
command -v ogrinfo >/dev/null || fail "ogrinfo not found (install gdal-bin)"
command -v xmllint >/dev/null || fail "xmllint not found (install libxml2-utils)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Counts the vertices of the one line geometry in ogrinfo's listing of a KML file.
vertices_of_line() {
    local info lines
    info=$(ogrinfo -ro -al -geom=ISO_WKT "$1") || fail "ogrinfo cannot read $1"
    lines=$(grep -E '^  (MULTI)?LINESTRING' <<<"$info" || true)
    [ "$(grep -c . <<<"$lines")" -eq 1 ] || fail "expected one line geometry in $1, got: $lines"
    sed -E 's/^[^(]*\(+//; s/\)+$//' <<<"$lines" | tr ',' '\n' | grep -c .
}

# A full range file: 360 bearings, distances 100 to 149 nautical miles.
awk 'BEGIN { for (k = 0; k < 360; k++) printf "%d\r\n", 100 + k % 50 }' >"$work/d012.dat"
"$rangeconv" kml "$work/d012.dat" --time 2013-06-21T14:05:33 -o "$work/range.kml"
xmllint --noout "$work/range.kml" || fail "range.kml is not well-formed"
n=$(vertices_of_line "$work/range.kml")
[ "$n" -eq 360 ] || fail "range.kml: $n vertices, expected 360"
info=$(ogrinfo -ro -al -geom=ISO_WKT "$work/range.kml")
# The home placemark and the line's first vertex (bearing 0, 100 NM north of home).
grep -qF '  POINT Z (135.064495825767 48.4927951300791 0)' <<<"$info" ||
    fail "range.kml: home point not found"
grep -qF 'LINESTRING Z ((135.064495825767 50.1594617967457 75,' <<<"$info" ||
    fail "range.kml: first vertex not found"
grep -qF 'Name (String) = Diagram 21.13.2013_14:05:33' <<<"$info" ||
    fail "range.kml: diagram name not found"

# A layered outline with one full layer 29: its longitudes carry a "+" sign.
awk 'BEGIN {
    printf "{ Layer 29 = all data }\r\n$TYPE=29\r\n"
    for (k = 0; k < 360; k++)
        printf "{ trk=%03d d=%5.1f }\r\n%.6f+%.6f\r\n", k, 100 + k % 50, 48 + k / 1000, 135 + k / 1000
}' >"$work/cover.out"
"$rangeconv" layers "$work/cover.out" --layers 25,29 -o "$work/cover.kml"
xmllint --noout "$work/cover.kml" || fail "cover.kml is not well-formed"
n=$(vertices_of_line "$work/cover.kml")
[ "$n" -eq 360 ] || fail "cover.kml: $n vertices, expected 360"
grep -qF 'LINESTRING Z ((135 48 0,135.001 48.001 0,' <<<"$(ogrinfo -ro -al -geom=ISO_WKT "$work/cover.kml")" ||
    fail "cover.kml: first vertices not found"

echo "PASS"
