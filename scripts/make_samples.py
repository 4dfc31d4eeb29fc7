#!/usr/bin/env python3
"""Writes the bundled samples: a RadarBox range file and an sbsplotter layered outline.

The ranges are made up: a smooth coverage with hills to the north-west and a blind sector to
the south, the shape a real station near the window's default home shows. Run from the repo
root; the output is deterministic.
"""
import math

HOME_LAT, HOME_LON = 48.49279513007906, 135.06449582576704
LAYERS = [
    (25, "{ Layer 25 = GND to 9999 ft }", 0.45),
    (26, "{ Layer 26 = 10000 to 19999 ft }", 0.70),
    (27, "{ Layer 27 = 20000 to 29999 ft }", 0.88),
    (28, "{ Layer 28 = above 30000 ft }", 1.00),
    (29, "{ Layer 29 = all data }", 1.00),
]


def base_range(k):
    r = 185 + 40 * math.sin(math.radians(k * 2 + 30)) + 18 * math.cos(math.radians(k * 5))
    if 290 <= k <= 330:  # hills
        r -= 70 * math.sin(math.radians((k - 290) * 180 / 40))
    return r


def position(k, d):
    north = d * math.cos(math.radians(k))
    east = d * math.sin(math.radians(k))
    lat = HOME_LAT + north / 60
    lon = HOME_LON + east / 60 / math.cos(math.radians(HOME_LAT))
    return lat, lon


def write_range(path):
    with open(path, "wb") as f:
        for k in range(360):
            f.write(b"%d\r\n" % round(base_range(k)))


def write_layers(path):
    out = [
        "{ sbsplotter coverage outline }",
        "{ Home 48.492795 135.064496 }",
    ]
    for number, header, share in LAYERS:
        out.append(header)
        out.append("$TYPE=%d" % number)
        for k in range(360):
            d = base_range(k) * share
            if number == 25 and 170 <= k <= 190:
                d = 999.0  # nothing received low in the blind sector
            out.append("{ trk=%03d d=%5.1f }" % (k, d))
            lat, lon = position(k, d if d < 440 else 0)
            out.append("%.6f%+.6f" % (lat, lon))
        out.append("-1")
    with open(path, "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    write_range("samples/d012.dat")
    write_layers("samples/coverage.out")
