#!/usr/bin/env python3
"""A small stand-in for `rangeconv survey --connect ... --serve`, for the page's tests.

Reads SBS lines from a feeder, keeps per degree of bearing the farthest report of each band
(spherical, no confirmation), and serves web/ with api/coverage.json and api/events as the
real server does. usage: stand_in.py survey (LOG... | --connect HOST:PORT) --lat L --lon L --serve ADDR:PORT
[--compare OUT] [--theoretical JSON] [--tiles URL]; or stand_in.py survey --snapshot JSON
--serve ADDR:PORT, which serves that snapshot as it is (the page's reading of every field).
"""

import argparse
import datetime
import http.server
import json
import math
import os
import re
import socket
import sys
import threading
import time

EARTH_RADIUS_NM = 6371008.8 / 1852
WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")
NAMES = {25: "GND to 9999 ft", 26: "10000 to 19999 ft", 27: "20000 to 29999 ft",
         28: "above 30000 ft", 29: "all data"}
COLOURS = {25: "#d62728", 26: "#ff7f0e", 27: "#2ca02c", 28: "#1f77b4", 29: "#9467bd"}
STREAMS = 8  # open event streams at most; beyond, 503
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".json": "application/json",
         ".png": "image/png", ".svg": "image/svg+xml", ".txt": "text/plain; charset=utf-8"}


def bearing_distance(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dl = math.radians(lon2 - lon1)
    a = math.sin((p2 - p1) / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    nm = 2 * EARTH_RADIUS_NM * math.asin(min(1.0, math.sqrt(a)))
    y = math.sin(dl) * math.cos(p2)
    x = math.cos(p1) * math.sin(p2) - math.sin(p1) * math.cos(p2) * math.cos(dl)
    return (math.degrees(math.atan2(y, x)) + 360) % 360, nm


def band_of(alt, ground):
    if ground:
        return 25
    if alt is None:
        return None
    return 25 if alt < 10000 else 26 if alt < 20000 else 27 if alt < 30000 else 28


def read_out(path, lat, lon):
    """The layers of a layered outline as {layer: 360 x None | {nm, lat, lon}}."""
    layers, layer = {}, None
    for line in open(path, encoding="latin-1"):
        line = line.strip()
        if line.startswith("$TYPE="):
            layer = int(line[6:])
            layers[layer] = [None] * 360
        elif layer and line and line[0] in "-0123456789" and line != "-1":
            cut = max(line.rfind("+"), line.rfind("-"))
            plat, plon = float(line[:cut]), float(line[cut:])
            b, nm = bearing_distance(lat, lon, plat, plon)
            if nm > 0.01:
                layers[layer][int(b + 0.5) % 360] = {"nm": nm, "lat": plat, "lon": plon}
    return layers


class Survey:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Condition()
        self.version = 0
        self.bearings = {layer: [None] * 360 for layer in NAMES}
        self.counts = {k: 0 for k in ("lines", "position_reports", "counted", "malformed",
                                      "beyond_range", "not_confirmed", "aircraft", "mlat",
                                      "untimed")}
        self.aircraft = set()
        self.since = self.until = None
        self.connected = False
        self.streams = 0
        self.state = "surveying"
        self.compare = read_out(args.compare, args.lat, args.lon) if args.compare else None
        self.theoretical = None
        if args.theoretical:
            with open(args.theoretical) as f:
                rings = json.load(f)["rings"]
            self.theoretical = {"name": os.path.basename(args.theoretical), "rings": [
                {"alt_ft": round(float(r["alt"]) / 0.3048), "alt_m": float(r["alt"]),
                 "layer": band_of(float(r["alt"]) / 0.3048, False), "points": r["points"]}
                for r in rings]}
        self.json = b""
        self.publish()
        if args.snapshot:
            with open(args.snapshot, "rb") as f:
                self.json = f.read()
            self.version = json.loads(self.json)["version"]

    def report(self, line):
        f = line.split(",")
        self.counts["lines"] += 1
        if len(f) != 22 or f[0] != "MSG" or f[1] not in ("2", "3") or not f[14] or not f[15]:
            return
        self.counts["position_reports"] += 1
        self.aircraft.add(f[4])
        self.counts["aircraft"] = len(self.aircraft)
        try:
            lat, lon = float(f[14]), float(f[15])
            alt = int(f[11]) if f[11] else None
        except ValueError:
            self.counts["malformed"] += 1
            return
        stamp = f"{f[6].replace('/', '-')}T{f[7][:8]}Z"
        b, nm = bearing_distance(self.args.lat, self.args.lon, lat, lon)
        if nm > 500:
            self.counts["beyond_range"] += 1
            return
        self.counts["counted"] += 1
        self.since = min(self.since or stamp, stamp)
        self.until = max(self.until or stamp, stamp)
        bucket = int(b + 0.5) % 360
        point = {"nm": round(nm, 3), "km": round(nm * 1.852, 3), "lat": lat, "lon": lon,
                 "bearing": round(b, 2), "alt": alt, "time": stamp, "address": f[4]}
        for layer in {band_of(alt, f[21] == "-1"), 29} - {None}:
            old = self.bearings[layer][bucket]
            if old is None or nm > old["nm"]:
                self.bearings[layer][bucket] = point

    def stats(self, bearings):
        have = [p for p in bearings if p]
        if not have:
            return {"bearings_with_data": 0, "max_range_nm": None, "max_range_km": None,
                    "max_range_bearing": None, "median_range_nm": None, "area_km2": None}
        far = max(have, key=lambda p: p["nm"])
        ranges = sorted(p["nm"] for p in have)
        mid = len(ranges) // 2
        median = ranges[mid] if len(ranges) % 2 else (ranges[mid - 1] + ranges[mid]) / 2
        return {"bearings_with_data": len(have), "max_range_nm": far["nm"],
                "max_range_km": far["km"], "max_range_bearing": far["bearing"],
                "median_range_nm": median, "area_km2": None}

    def publish(self):
        with self.lock:
            self.version += 1
            layers = []
            for layer in NAMES:
                entry = {"layer": layer, "name": NAMES[layer], "colour": COLOURS[layer],
                         "bearings": self.bearings[layer], "stats": self.stats(self.bearings[layer]),
                         "compare": None, "theoretical_percent": None}
                if self.compare and layer in self.compare:
                    now, then = self.bearings[layer], self.compare[layer]
                    entry["compare"] = {
                        "bearings_gained": sum(1 for a, b in zip(now, then) if a and not b),
                        "bearings_lost": sum(1 for a, b in zip(now, then) if b and not a),
                        "median_change_nm": None}
                layers.append(entry)
            hours = None
            if self.since:
                t0 = datetime.datetime.fromisoformat(self.since[:-1])
                t1 = datetime.datetime.fromisoformat(self.until[:-1])
                hours = (t1 - t0).total_seconds() / 3600
            doc = {
                "version": self.version, "state": self.state,
                "published": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
                "station": {"lat": self.args.lat, "lon": self.args.lon},
                "survey": {"kind": "logs" if self.args.logs else "live",
                           "inputs": self.args.logs, "live": self.args.connect,
                           "connected": self.connected if self.args.connect else None, "merged": None, "since": self.since,
                           "until": self.until, "hours": hours, "counts": dict(self.counts),
                           "max_range_nm": 500},
                "layers": layers,
                "compare": None if self.compare is None else {
                    "name": os.path.basename(self.args.compare),
                    "layers": [{"layer": k, "bearings": v} for k, v in sorted(self.compare.items())]},
                "theoretical": self.theoretical, "tiles": self.args.tiles,
                "downloads": [{"name": "coverage.out", "url": "download/coverage.out",
                               "label": "Outline (.out)"}],
            }
            self.json = json.dumps(doc).encode()
            self.lock.notify_all()

    def read_logs(self):
        for log in self.args.logs:
            with open(log, encoding="latin-1") as f:
                for i, line in enumerate(f):
                    self.report(line.strip())
                    if i % 20000 == 0:
                        self.publish()
        self.state = "done"
        self.publish()

    def follow(self):
        host, port = self.args.connect.rsplit(":", 1)
        while True:
            try:
                with socket.create_connection((host, int(port))) as s:
                    self.connected = True
                    self.publish()
                    buffer = b""
                    while True:
                        data = s.recv(65536)
                        if not data:
                            break
                        buffer += data
                        *lines, buffer = buffer.split(b"\n")
                        for line in lines:
                            self.report(line.decode("latin-1").strip())
                        if lines:
                            self.publish()
            except OSError:
                pass
            self.connected = False
            self.publish()
            time.sleep(0.5)


def handler_for(survey):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send(self, status, body, kind):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            # As strict as the real server's: the page's own files, and the tiles' server.
            tiles = re.match(r"https?://[^/]+", survey.args.tiles or "")
            images = "'self'" + (" " + tiles.group(0) if tiles else "")
            self.send_header("Content-Security-Policy", f"default-src 'self'; img-src {images}; "
                             "object-src 'none'; base-uri 'none'")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

        def events(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/event-stream")
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            known = None
            try:
                while True:
                    with survey.lock:
                        survey.lock.wait_for(lambda: survey.version != known, timeout=15)
                        version = survey.version
                    if version == known:
                        self.wfile.write(b": keep-alive\n\n")
                    else:
                        known = version
                        event = json.dumps({"version": version, "state": survey.state})
                        self.wfile.write(f"id: {version}\nevent: coverage\ndata: {event}\n\n".encode())
                    self.wfile.flush()
                    time.sleep(0.25)
            except OSError:
                return

        def do_GET(self):
            path = self.path.split("?")[0]
            if path == "/api/coverage.json":
                with survey.lock:
                    body = survey.json
                return self.send(200, body, "application/json")
            if path == "/api/events":
                with survey.lock:
                    full = survey.streams >= STREAMS
                    survey.streams += 0 if full else 1
                if full:
                    return self.send(503, b"too many event streams", "text/plain")
                try:
                    return self.events()
                finally:
                    with survey.lock:
                        survey.streams -= 1
            name = "index.html" if path in ("/", "/index.html") else path.lstrip("/")
            full = os.path.realpath(os.path.join(WEB, name))
            if not full.startswith(os.path.realpath(WEB) + os.sep) or not os.path.isfile(full):
                return self.send(404, b"not found", "text/plain")
            with open(full, "rb") as f:
                body = f.read()
            self.send(200, body, TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["survey"])
    parser.add_argument("logs", nargs="*")
    parser.add_argument("--connect")
    parser.add_argument("--lat", type=float, default=0)
    parser.add_argument("--lon", type=float, default=0)
    parser.add_argument("--serve", required=True)
    parser.add_argument("--compare")
    parser.add_argument("--theoretical")
    parser.add_argument("--tiles")
    parser.add_argument("--snapshot", help="serve this JSON as it is, and nothing else")
    parser.add_argument("--no-confirm", action="store_true")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    survey = Survey(args)
    host, _, port = args.serve.rpartition(":")
    server = http.server.ThreadingHTTPServer((host or "127.0.0.1", int(port)), handler_for(survey))
    server.daemon_threads = True
    work = survey.read_logs if args.logs else survey.follow if args.connect else None
    if work:
        threading.Thread(target=work, daemon=True).start()
    print(f"rangeconv: the page is at http://{host or '127.0.0.1'}:{server.server_port}/",
          file=sys.stderr, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
