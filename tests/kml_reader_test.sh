#!/usr/bin/env bash
# KML written by rangeconv, read back by other tools: xmllint checks it is well-formed XML
# and GDAL must find every bearing as a vertex of the line string.
# Usage: kml_reader_test.sh RANGECONV_BINARY
set -euo pipefail

# The Windows build under Wine, or another build through its runner, when one is named.
rangeconv=${RANGECONV_WINDOWS_CONVERTER:-${RANGECONV_CONVERTER:-$1}}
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

# The layered KML of other programs' outlines. ogrinfo lists the line strings in the file's
# order, each vertex where the file put it; the readsb points go round the station clockwise.
data=$(cd "$(dirname "${BASH_SOURCE[0]}")/data" && pwd)
# Prints "NAME|VERTICES" for each line string of a KML file, in order.
line_strings() {
    ogrinfo -ro -al -geom=ISO_WKT "$1" | awk '
        /^  Name \(String\) = / { sub(/^  Name \(String\) = /, ""); name = $0 }
        /^  (MULTI)?LINESTRING/ { sub(/^[^(]*\(+/, ""); sub(/\)+$/, ""); print name "|" $0 }'
}
expect_line_strings() {
    local file=$1 expected=$2 got
    xmllint --noout "$file" || fail "$file is not well-formed"
    got=$(line_strings "$file") || fail "ogrinfo cannot read $file"
    [ "$got" = "$expected" ] || fail "$file: line strings
$got
expected
$expected"
}

"$rangeconv" layers "$data/readsb_outline.json" --lat 50.0 --lon 8.5 --layers 25,27,29 \
    -o "$work/readsb.kml"
expect_line_strings "$work/readsb.kml" "UHHH1 { Layer 25 = GND to 9999 ft }|11.3 50.0 0
UHHH1 { Layer 27 = 20000 to 29999 ft }|10.2 51.0 0,7 49 0,6.9 51.2 0
UHHH1 { Layer 29 = all data }|8.5 51.8 0,10.2 51.0 0,11.3 50.0 0,10.0 48.9 0,8.5 48.3 0,7 49 0,5.9 50.0 0,6.9 51.2 0"

# The plots left at the receiver are no reception, so each slice has four.
"$rangeconv" layers "$data/vrs_polar_plot.json" --lat 51.47 --lon -0.45 --layers 25,28,29 \
    -o "$work/vrs.kml"
expect_line_strings "$work/vrs.kml" "UHHH1 { Layer 29 = all data }|-0.45 53.1 0,2.1 51.47 0,-0.45 49.8 0,-3.2 51.47 0
UHHH1 { Layer 25 = GND to 9999 ft }|-0.45 51.9 0,0.3 51.47 0,-0.45 51.1 0
UHHH1 { Layer 28 = above 30000 ft }|-0.45 53.1 0,2.1 51.47 0,-0.45 49.8 0,-3.2 51.47 0"

# The rings in the bands of their altitudes; 27 and 29 are not in the file, which is said.
"$rangeconv" layers "$data/heywhatsthat_upintheair.json" --layers 25,26,27,28,29 \
    -o "$work/horizon.kml" 2>"$work/horizon.err"
expect_line_strings "$work/horizon.kml" "UHHH1 10000 ft (3048 m)|135.0 49.4 0,136.3 48.5 0,135.0 47.6 0,133.7 48.5 0
UHHH1 40000 ft (12192 m)|135.0 50.6 0,138.2 48.5 0,135.0 46.4 0,131.8 48.5 0
UHHH1 3281 ft (1000 m)|135.0 48.9 0,135.0 48.1 0"
grep -qF '  POINT Z (135.0 48.5 0)' <<<"$(ogrinfo -ro -al -geom=ISO_WKT "$work/horizon.kml")" ||
    fail "horizon.kml: home point not at the file's station"
[ "$(cat "$work/horizon.err")" = "rangeconv: $data/heywhatsthat_upintheair.json: no layer 27 in this file
rangeconv: $data/heywhatsthat_upintheair.json: no layer 29 in this file" ] ||
    fail "horizon.kml: unexpected messages: $(cat "$work/horizon.err")"

echo "PASS"
