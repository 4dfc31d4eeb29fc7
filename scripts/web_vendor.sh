#!/usr/bin/env bash
# Refreshes web/vendor/ from the versions web/package-lock.json pins: npm ci in a temporary
# copy, then only the files the page loads and each package's licence are copied. The result
# is committed; the build and CI never run npm.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
web="$ROOT/web"
vendor="$web/vendor"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$web/package.json" "$web/package-lock.json" "$work/"
(cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
modules="$work/node_modules"

version() { node -p "require('$modules/$1/package.json').version"; }
licence() { node -p "require('$modules/$1/package.json').license"; }

rm -rf "$vendor"
mkdir -p "$vendor/leaflet/images" "$vendor/topojson-client" "$vendor/world-atlas"
cp "$modules/leaflet/dist/leaflet.js" "$modules/leaflet/dist/leaflet.css" "$vendor/leaflet/"
# The page draws no markers, but leaflet.css names these images; served, they cost nothing.
cp "$modules/leaflet/dist/images/"*.png "$vendor/leaflet/images/"
cp "$modules/leaflet/LICENSE" "$vendor/leaflet/LICENSE"
cp "$modules/topojson-client/dist/topojson-client.min.js" "$vendor/topojson-client/"
cp "$modules/topojson-client/LICENSE" "$vendor/topojson-client/LICENSE"
cp "$modules/world-atlas/countries-50m.json" "$vendor/world-atlas/"
cp "$modules/world-atlas/LICENSE" "$vendor/world-atlas/LICENSE"

{
    echo "The live page's third-party files, as scripts/web_vendor.sh copies them from npm."
    echo
    echo "leaflet $(version leaflet): leaflet/leaflet.js, leaflet.css, images/"
    echo "    $(licence leaflet) licence, leaflet/LICENSE"
    echo "topojson-client $(version topojson-client): topojson-client/topojson-client.min.js"
    echo "    $(licence topojson-client) licence, topojson-client/LICENSE"
    echo "world-atlas $(version world-atlas): world-atlas/countries-50m.json"
    echo "    $(licence world-atlas) licence, world-atlas/LICENSE; the shapes are Natural Earth's,"
    echo "    in the public domain (https://www.naturalearthdata.com/about/terms-of-use/)"
} >"$vendor/LICENSES.txt"
echo "web/vendor/ refreshed:"
(cd "$vendor" && find . -type f | sort)
