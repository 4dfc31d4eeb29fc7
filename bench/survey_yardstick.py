#!/usr/bin/env python3
"""The survey as a plain script would do it, the benchmarks' yardstick.

Reads SBS BaseStation logs (plain or gzip, "-" for standard input), keeps per whole degree
of bearing the farthest position of each classic layer (haversine on a sphere, not the
ellipsoid), counts a report only when the aircraft's report before or after it agrees (at
most 60 s apart and 1,200 kt over the time between them plus 1 NM), and prints a RadarBox
range file of one layer: 360 lines of whole NM, 0 where there is no data, CR LF.

usage: survey_yardstick.py LOG... --lat DEG --lon DEG [--layer 25-29] [--max-range NM]
                           [--no-confirm] [-o FILE]

One thread, the standard library only, written the obvious way: what the survey's speed is
measured against.
"""

import argparse
import datetime
import gzip
import math
import sys

EARTH_RADIUS_NM = 6371008.8 / 1852
MAX_SPEED_KT = 1200
WINDOW_MS = 60_000


def open_log(path):
    raw = sys.stdin.buffer if path == "-" else open(path, "rb")
    head = raw.peek(2)[:2] if hasattr(raw, "peek") else b""
    if head == b"\x1f\x8b":
        return gzip.GzipFile(fileobj=raw)
    return raw


def band_of(altitude, on_ground):
    """The classic layer of an altitude: 25 below 10000 ft and on the ground, ... 28."""
    if on_ground:
        return 25
    if altitude is None:
        return None
    if altitude < 10000:
        return 25
    if altitude < 20000:
        return 26
    if altitude < 30000:
        return 27
    return 28


class Survey:
    def __init__(self, lat, lon, max_range, confirm):
        self.lat = math.radians(lat)
        self.lon = math.radians(lon)
        self.cos_lat = math.cos(self.lat)
        self.max_range = max_range
        self.confirm = confirm
        self.farthest = {layer: [0.0] * 360 for layer in range(25, 30)}
        self.last = {}  # address: (time, lat, lon, altitude, on ground, waiting)
        self.days = {}
        self.aircraft = set()
        self.lines = self.positions = self.counted = 0
        self.malformed = self.beyond = self.unconfirmed = 0

    def time_of(self, date, clock):
        day = self.days.get(date)
        if day is None:
            y, m, d = (int(part) for part in date.split("/"))
            day = self.days[date] = (datetime.date(y, m, d) - datetime.date(1970, 1, 1)).days
        h, mi, s = clock.split(":")
        return ((day * 24 + int(h)) * 60 + int(mi)) * 60_000 + round(float(s) * 1000)

    def where(self, lat, lon):
        """Distance (NM) and bearing (degrees) from the station on a sphere."""
        phi, lam = math.radians(lat), math.radians(lon)
        dphi, dlam = phi - self.lat, lam - self.lon
        a = math.sin(dphi / 2) ** 2 + self.cos_lat * math.cos(phi) * math.sin(dlam / 2) ** 2
        distance = 2 * EARTH_RADIUS_NM * math.asin(min(1.0, math.sqrt(a)))
        y = math.sin(dlam) * math.cos(phi)
        x = self.cos_lat * math.sin(phi) - math.sin(self.lat) * math.cos(phi) * math.cos(dlam)
        return distance, math.degrees(math.atan2(y, x)) % 360

    def count(self, lat, lon, altitude, on_ground):
        self.counted += 1
        distance, bearing = self.where(lat, lon)
        bucket = int(math.floor(bearing + 0.5)) % 360
        for layer in (band_of(altitude, on_ground), 29):
            if layer is not None and distance > self.farthest[layer][bucket]:
                self.farthest[layer][bucket] = distance

    def add_line(self, line):
        self.lines += 1
        fields = line.rstrip(b"\r\n").split(b",")
        if fields[0] != b"MSG":
            return
        if len(fields) != 22:
            self.malformed += 1
            return
        kind = fields[1]
        if kind not in (b"2", b"3") or not fields[14] or not fields[15]:
            return
        try:
            lat, lon = float(fields[14]), float(fields[15])
            altitude = int(fields[11]) if fields[11] else None
            on_ground = kind == b"2" or fields[21] == b"-1"
            time = self.time_of(fields[6].decode(), fields[7].decode())
        except ValueError:
            self.malformed += 1
            return
        self.positions += 1
        self.aircraft.add(fields[4])
        if abs(lat) > 90 or abs(lon) > 180 or (lat == 0 and lon == 0):
            self.beyond += 1
            return
        if self.where(lat, lon)[0] > self.max_range:
            self.beyond += 1
            return
        if not self.confirm:
            self.count(lat, lon, altitude, on_ground)
            return
        address = fields[4]
        previous = self.last.get(address)
        agrees = False
        if previous is not None:
            gap = abs(time - previous[0])
            if gap <= WINDOW_MS:
                apart = self.between(previous[1], previous[2], lat, lon)
                agrees = apart <= MAX_SPEED_KT * gap / 3_600_000 + 1
            if agrees and previous[5]:
                self.count(*previous[1:5])
            elif not agrees and previous[5]:
                self.unconfirmed += 1
        if agrees:
            self.count(lat, lon, altitude, on_ground)
        self.last[address] = (time, lat, lon, altitude, on_ground, not agrees)

    @staticmethod
    def between(lat1, lon1, lat2, lon2):
        phi1, phi2 = math.radians(lat1), math.radians(lat2)
        a = (math.sin((phi2 - phi1) / 2) ** 2 +
             math.cos(phi1) * math.cos(phi2) * math.sin(math.radians(lon2 - lon1) / 2) ** 2)
        return 2 * EARTH_RADIUS_NM * math.asin(min(1.0, math.sqrt(a)))

    def finish(self):
        self.unconfirmed += sum(1 for last in self.last.values() if last[5])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("logs", nargs="+", metavar="LOG")
    parser.add_argument("--lat", type=float, required=True)
    parser.add_argument("--lon", type=float, required=True)
    parser.add_argument("--layer", type=int, default=29, choices=range(25, 30))
    parser.add_argument("--max-range", type=float, default=500)
    parser.add_argument("--no-confirm", action="store_true")
    parser.add_argument("-o", dest="output", default="-")
    args = parser.parse_args()

    survey = Survey(args.lat, args.lon, args.max_range, not args.no_confirm)
    for path in args.logs:
        with open_log(path) as log:
            for line in log:
                survey.add_line(line)
    survey.finish()

    text = "".join(f"{round(d)}\r\n" for d in survey.farthest[args.layer])
    if args.output == "-":
        sys.stdout.buffer.write(text.encode())
    else:
        with open(args.output, "wb") as out:
            out.write(text.encode())
    print(f"{survey.lines} lines, {survey.positions} positions, {survey.counted} counted, "
          f"{survey.malformed} malformed, {survey.beyond} beyond range, "
          f"{survey.unconfirmed} not confirmed, {len(survey.aircraft)} aircraft", file=sys.stderr)
    for layer in range(25, 30):
        distances = survey.farthest[layer]
        with_data = sum(1 for d in distances if d > 0)
        best = max(range(360), key=lambda k: distances[k])
        print(f"layer {layer}: {with_data} bearings, farthest {distances[best]:.1f} NM at "
              f"{best:03d}", file=sys.stderr)


if __name__ == "__main__":
    main()
