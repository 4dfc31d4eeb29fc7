#!/usr/bin/env bash
# GeoJSON written by rangeconv, read back by GDAL: every layer of a layered outline a feature
# with its properties, a polygon through each bearing with data, then the station's point.
# Usage: geojson_reader_test.sh RANGECONV_BINARY
set -euo pipefail

# The Windows build under Wine, or another build through its runner, when one is named.
rangeconv=${RANGECONV_WINDOWS_CONVERTER:-${RANGECONV_CONVERTER:-$1}}
fail() { echo "FAIL: $*" >&2; exit 1; }

# A missing tool fails the test: the project's set-up installs it.
command -v ogrinfo >/dev/null || fail "ogrinfo not found (install gdal-bin)"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "LAYER|NAME|BEARINGS|GEOMETRY" for each feature, in order; GEOMETRY is ogrinfo's
# summary ("POLYGON : 361 points", "POINT :"), empty for none.
features() {
    ogrinfo -ro -al -geom=SUMMARY "$1" | awk '
        function flush() { if (open) print layer "|" name "|" bearings "|" geometry }
        /^OGRFeature/ { flush(); open = 1; layer = name = bearings = geometry = "" }
        /^  layer \(Integer\) = / { layer = $NF }
        /^  name \(String\) = / { sub(/^  name \(String\) = /, ""); name = $0 }
        /^  bearings_with_data \(Integer\) = / { bearings = $NF }
        /^  (POLYGON|MULTIPOLYGON|POINT|MULTIPOINT)/ { geometry = substr($0, 3); sub(/ +$/, "", geometry) }
        END { flush() }'
}
expect_features() {
    local file=$1 expected=$2 got
    got=$(features "$file") || fail "ogrinfo cannot read $file"
    [ "$got" = "$expected" ] || fail "$file: features
$got
expected
$expected"
}

# The bundled outline: all five layers, the lowest without data on 21 of its records. Seen
# from the station by the geodesic, a few records share a one-degree bearing with their
# neighbour, so the bearings with data are fewer than the polygons' points.
"$rangeconv" geojson "$root/samples/coverage.out" --lat 48.49279513007906 \
    --lon 135.06449582576704 --airport UHHH -o "$work/coverage.geojson"
expect_features "$work/coverage.geojson" "25|GND to 9999 ft|337|POLYGON : 340 points
26|10000 to 19999 ft|356|POLYGON : 361 points
27|20000 to 29999 ft|355|POLYGON : 361 points
28|above 30000 ft|355|POLYGON : 361 points
29|all data|355|POLYGON : 361 points
|UHHH||POINT :"
grep -q '^Feature Count: 6$' <<<"$(ogrinfo -ro -al -so "$work/coverage.geojson")" ||
    fail "coverage.geojson: not 6 features"

# A layer without points is a feature without geometry, one of two points their MultiPoint;
# GDAL takes them as such.
"$rangeconv" geojson "$root/tests/data/cli_layers.out" --lat 48.49279513007906 \
    --lon 135.06449582576704 -o "$work/short.geojson" 2>/dev/null
expect_features "$work/short.geojson" "25|GND to 9999 ft|0|
29|all data|2|MULTIPOINT : 2 geometries:
|UHHH1||POINT :"

echo "PASS"
