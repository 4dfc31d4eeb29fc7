#!/usr/bin/env python3
"""Writes the inputs of scripts/compare_outputs.sh: per station a range file, a layered outline
and a readsb outline.json, made to stress rounding rather than to look real.

Usage: compare_inputs.py FOLDER LINES NAME:LAT:LON...

Deterministic: a seed per station and file. Both converters read the same files, made once
per run; only to repeat a run on another machine would its C library's trigonometry matter,
and then only for a value within its last bit of a rounding boundary of the text.
"""
import math
import random
import sys

LAYERS = [
    "{ Layer 25 = GND to 9999 ft }",
    "{ Layer 26 = 10000 to 19999 ft }",
    "{ Layer 27 = 20000 to 29999 ft }",
    "{ Layer 28 = above 30000 ft }",
    "{ Layer 29 = all data }",
]
EARTH_NM = 3440.065  # a sphere is near enough: the converter reads positions, not this model


def shape(k, reach):
    """A station's typical range at bearing k: lobes and a dip, up to reach NM."""
    lobes = 0.6 + 0.25 * math.sin(math.radians(3 * k + 20)) + 0.15 * math.cos(math.radians(7 * k))
    return reach * lobes


def range_distance(rng, k, reach):
    u = rng.random()
    # Beside the usual ranges: no reception, the negative and far values a station file may
    # hold, past the pole and round the earth, and a few at the limits of 32 bits.
    if u < 0.02:
        return 0
    if u < 0.03:
        return -rng.randint(1, 400)
    if u < 0.0302:
        return rng.randint(400, 21600)
    if u < 0.03024:
        return rng.choice([2147483647, -2147483648, 1000000007, -999999937])
    return int(shape(k, reach) * (0.4 + 0.6 * rng.random()))


def write_range(path, lines, seed, reach):
    rng = random.Random(seed)
    with open(path, "wb") as f:
        f.write(b"".join(b"%d\r\n" % range_distance(rng, i % 360, reach) for i in range(lines)))


def destination(lat, lon, bearing, nm):
    """The point nm from (lat, lon) on bearing, on a sphere; longitude in [-180, 180)."""
    p1, l1, b, d = math.radians(lat), math.radians(lon), math.radians(bearing), nm / EARTH_NM
    p2 = math.asin(math.sin(p1) * math.cos(d) + math.cos(p1) * math.sin(d) * math.cos(b))
    l2 = l1 + math.atan2(
        math.sin(b) * math.sin(d) * math.cos(p1), math.cos(d) - math.sin(p1) * math.sin(p2)
    )
    lon2 = (math.degrees(l2) + 180.0) % 360.0 - 180.0
    return math.degrees(p2), lon2


def sbsplotter_position(lat, lon):
    # sbsplotter puts the longitude's own minus after a plus: 44.427+-79.426.
    return "%.6f+%.6f" % (lat, lon)


def write_layered(path, seed, lat, lon, reach):
    rng = random.Random(seed)
    out = ["{ sbsplotter coverage outline }"]
    for index, header in enumerate(LAYERS):
        share = (0.45, 0.7, 0.88, 1.0, 1.0)[index]
        out.append(header)
        out.append("$TYPE=%d" % (25 + index))
        for k in range(360):
            d = shape(k, reach) * share * (0.7 + 0.3 * rng.random())
            if rng.random() < 0.03:
                d = 440.0 + 500.0 * rng.random()  # no reception at this bearing
            d = min(d, 999.9)
            out.append("{ trk=%03d d=%5.1f }" % (k, d))
            p = destination(lat, lon, k, d if d < 440 else 0.0)
            out.append(sbsplotter_position(*p))
        out.append("-1")
    with open(path, "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("ascii"))


def write_readsb(path, seed, lat, lon, reach, points):
    rng = random.Random(seed)
    items = []
    for _ in range(points):
        bearing = 360.0 * rng.random()
        d = shape(int(bearing), reach) * (0.2 + 0.8 * rng.random())
        p = destination(lat, lon, bearing, d)
        items.append("[%.7f,%.7f,%d]" % (p[0], p[1], 25 * rng.randint(0, 1800)))
    text = '{"actualRange":{"last24h":{"start":1766390400,"end":1766476800,"points":['
    text += ",".join(items) + "]}}}\n"
    with open(path, "wb") as f:
        f.write(text.encode("ascii"))


def main(argv):
    if len(argv) < 4:
        sys.exit("usage: compare_inputs.py FOLDER LINES NAME:LAT:LON...")
    folder, lines = argv[1], int(argv[2])
    for number, station in enumerate(argv[3:]):
        name, lat_text, lon_text = station.split(":")
        lat, lon = float(lat_text), float(lon_text)
        # Near a pole the layered outline reaches over it, as a station on Svalbard may.
        reach = 800.0 if abs(lat) > 75 else 300.0
        seed = 1000 * (number + 1)
        write_range("%s/%s.dat" % (folder, name), lines, seed + 1, reach)
        write_layered("%s/%s.out" % (folder, name), seed + 2, lat, lon, reach)
        write_readsb("%s/%s.json" % (folder, name), seed + 3, lat, lon, reach, 5000)


if __name__ == "__main__":
    main(sys.argv)
