#!/usr/bin/python3
"""The live coverage page in headless Chromium, against a survey fed by a loopback feeder.

usage: page_test.py --survey PROGRAM [unittest arguments]
"""

import argparse
import datetime
import http.client
import http.server
import json
import math
import os
import re
import shlex
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Browser, Feeder, Survey, destination, sbs_line, subpaths, wait_for  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

LONDON = (51.47, -0.4543)
START = datetime.datetime(2026, 12, 31, 10, 0, 0)
# Each band's altitude for a report in it; None: no altitude, so "all" only.
ALTITUDE = {25: 5000, 26: 15000, 27: 25000, 28: 35000, 29: None}


def reports(station, sightings, address="4CA1B2", when=START):
    """SBS lines of reports at (bearing, NM, altitude) seen from station."""
    lines = []
    for i, (bearing, nm, alt) in enumerate(sightings):
        lat, lon = destination(*station, bearing, nm)
        lines.append(sbs_line(address, lat, lon, alt, when + datetime.timedelta(seconds=i)))
    return lines


SNAPSHOT_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "snapshot_server.py")
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def one_pixel_png():
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\x00\xc8\xd8\xe0")) + chunk(b"IEND", b""))


class LoopbackServer:
    """An HTTP server of the test's on a free loopback port, each request on a thread."""

    def __init__(self, handler):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        self.port = self.server.server_port
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=5)


class TileServer(LoopbackServer):
    """A tile server on a free loopback port: one light grey pixel for any path, each path
    kept."""

    def __init__(self):
        paths = self.paths = []
        body = one_pixel_png()

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                paths.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        super().__init__(Handler)


class PrefixProxy(LoopbackServer):
    """A reverse proxy on a free loopback port that puts `upstream` under /rangeconv/ and
    answers 404 to anything outside it."""

    def __init__(self, upstream):
        host, port = re.match(r"http://([^:/]+):(\d+)/", upstream).groups()
        outside = self.outside = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if not self.path.startswith("/rangeconv/"):
                    outside.append(self.path)
                    self.send_error(404)
                    return
                connection = http.client.HTTPConnection(host, int(port), timeout=30)
                try:
                    connection.request("GET", self.path[len("/rangeconv"):])
                    response = connection.getresponse()
                    self.send_response(response.status)
                    for name, value in response.getheaders():
                        if name.lower() not in ("connection", "transfer-encoding", "keep-alive"):
                            self.send_header(name, value)
                    self.send_header("Connection", "close")
                    self.end_headers()
                    # Passed on as it comes, so that an event stream stays one.
                    while True:
                        data = response.read1(65536)
                        if not data:
                            break
                        self.wfile.write(data)
                        self.wfile.flush()
                except OSError:
                    pass
                finally:
                    connection.close()

        super().__init__(Handler)
        self.url = f"http://127.0.0.1:{self.port}/rangeconv/"


class PageTest(unittest.TestCase):
    """One browser for the class, one survey and feeder per test; every test ends with the
    console free of errors and warnings and no request beyond 127.0.0.1."""

    width, height = 1280, 800

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser(cls.width, cls.height)
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def setUp(self):
        self.feeder = Feeder()
        self.addCleanup(self.feeder.close)
        self.survey = None

    def start(self, station=LONDON, extra=()):
        self.allowed = []
        self.survey = Survey(self.feeder, *station, extra=extra)
        self.addCleanup(self.survey.close)
        self.station = station
        return self.survey

    def open_page(self, min_version=1, url=None):
        self.driver.get(url or self.survey.url)
        self.browser.console()  # a new page: only its own messages count
        self.wait_version(min_version)

    def tearDown(self):
        if self.survey is None:
            return
        entries = self.js(
            "return performance.getEntriesByType('resource').map(e => e.name)"
            ".concat([location.href])")
        for name in entries or []:
            self.assertTrue(any(name.startswith(url) for url in [self.survey.url, "data:",
                                                                   *self.allowed]),
                            f"a request left the survey's address: {name}")
        problems = [m for m in self.browser.console() if m["level"] in ("SEVERE", "WARNING")]
        if getattr(self, "refused_stream", False):
            problems = [m for m in problems if "api/events" not in m["message"]]
        self.assertEqual(problems, [], "the browser's console")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def version(self):
        return int(self.js("return document.body.dataset.version") or 0)

    def wait_version(self, above, timeout=10):
        return wait_for(lambda: self.version() >= above and self.version(), timeout,
                        message=f"a snapshot of version {above} or later")

    def send(self, sightings, **kwargs):
        """Feeds reports and waits for the page to draw a snapshot that has them all."""
        lines = reports(self.station, sightings, **kwargs)
        before = self.version()
        self.feeder.send(lines)
        want = {(round(b) % 360, band) for b, _, alt in sightings for band in self.bands_of(alt)}

        def drawn():
            if self.version() <= before:
                return False
            got = self.js("""
                const s = window.rangeconvPage && window.rangeconvPage.snapshot();
                if (!s) return null;
                return s.layers.flatMap(l => l.bearings.map((b, i) => b ? [i, l.layer] : null))
                               .filter(x => x);""") or []
            return want <= {tuple(x) for x in got}

        wait_for(drawn, 10, message="the reports on the page")

    @staticmethod
    def bands_of(alt):
        if alt is None:
            return [29]
        return [25 if alt < 10000 else 26 if alt < 20000 else 27 if alt < 30000 else 28, 29]

    # What the page drew, read in one script: the page may draw a newer snapshot at any time,
    # and an element found before it would be gone after.
    def attributes(self, css, *names):
        return self.js("""return [...document.querySelectorAll(arguments[0])]
            .map(e => arguments[1].map(n => e.getAttribute(n)));""", css, list(names))

    def texts(self, css):
        return self.js("return [...document.querySelectorAll(arguments[0])].map(e => e.innerText)",
                       css)

    def band_paths(self, kind, band):
        return [d for (d,) in self.attributes(f"#map path.{kind}-{band}", "d")]

    def layer_point(self, lat, lon):
        return self.js("return window.rangeconvPage.layerPoint(arguments[0], arguments[1])", lat, lon)

    def station_point(self):
        return self.layer_point(*self.station)

    def snapshot_point(self, band, bearing):
        return self.js("return window.rangeconvPage.snapshot().layers"
                       ".find(l => l.layer === arguments[0]).bearings[arguments[1]]", band, bearing)


class LivePage(PageTest):
    def test_bands_ticks_growth_and_hover(self):
        self.start()
        sightings = [(b, 40 + b % 7, ALTITUDE[25]) for b in range(0, 360, 4)]
        sightings += [(b, 150, ALTITUDE[27]) for b in range(0, 360, 4)]
        sightings += [(b, 220, ALTITUDE[28]) for b in range(2, 360, 4)]
        self.feeder.send(reports(self.station, sightings))
        self.open_page()
        self.send([(90, 60, ALTITUDE[26])])

        for band in (25, 26, 27, 28, 29):
            with self.subTest(band=band):
                self.assertEqual(len(self.band_paths("band", band)), 1)
                self.assertTrue(self.driver.find_element(By.ID, f"band-{band}").is_selected())

        # Unticked, a band stays hidden over updates and over a reload.
        self.driver.find_element(By.ID, "band-27").click()
        self.assertEqual(self.band_paths("band", 27), [])
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#diagram .diagram-band-27"), [])
        self.send([(200, 170, ALTITUDE[27])])
        self.assertEqual(self.band_paths("band", 27), [])
        self.driver.refresh()
        self.wait_version(1)
        self.assertFalse(self.driver.find_element(By.ID, "band-27").is_selected())
        self.assertEqual(self.band_paths("band", 27), [])
        self.assertEqual(len(self.band_paths("band", 28)), 1)

        # A farther report moves its bearing's point out within 2 s, and is highlighted.
        target = destination(*self.station, 90, 300)

        def at_target():
            # The view may follow the grown coverage: where the point is, is asked anew.
            tx, ty = self.layer_point(*target)
            return any(math.hypot(x - tx, y - ty) < 2 for path in self.band_paths("band", 28)
                       for run in subpaths(path) for x, y in run)

        self.assertFalse(at_target())
        self.feeder.send(reports(self.station, [(90, 300, ALTITUDE[28])], address="3C6DD1"))
        wait_for(at_target, 2, message="the farther point drawn")
        wait_for(lambda: self.band_paths("grown", 28), 2, message="the highlight")

        # Pointing at the bearing names the report that made it, per ticked band.
        map_box = self.driver.find_element(By.ID, "map")
        x, y = self.js("return window.rangeconvPage.containerPoint(arguments[0], arguments[1])",
                       *destination(*self.station, 90, 100))
        ActionChains(self.driver).move_to_element_with_offset(
            map_box, int(x - map_box.size["width"] / 2), int(y - map_box.size["height"] / 2)).perform()
        wait_for(lambda: "Bearing 90°" in self.driver.find_element(By.ID, "hover").text, 3,
                 message="the hover box")
        point = self.snapshot_point(28, 90)
        self.assertAlmostEqual(point["nm"], 300, delta=3)
        text = self.js("return document.querySelector(arguments[0]).innerText", '#hover dd[data-band="28"]')
        for part in (f"{point['nm']:.1f} NM", f"{point['nm'] * 1.852:.1f} km", "35,000 ft",
                     "3C6DD1", "2026-12-31 10:00:00 UTC", f"{abs(target[0]):.4f}° N"):
            self.assertIn(part, text)
        shown = [band for (band,) in self.attributes("#hover dd", "data-band")]
        self.assertEqual(shown, ["25", "26", "28", "29"])

        # In km the range leads, the NM follow.
        Select(self.driver.find_element(By.ID, "unit")).select_by_value("km")
        text = self.js("return document.querySelector(arguments[0]).innerText", '#hover dd[data-band="28"]')
        self.assertIn(f"{point['nm'] * 1.852:.1f} km ({point['nm']:.1f} NM)", text)
        Select(self.driver.find_element(By.ID, "unit")).select_by_value("nm")

    def test_a_gap_stays_a_gap(self):
        self.start()
        sightings = [(b, 100, ALTITUDE[28]) for b in range(10, 31)]
        sightings += [(b, 80 + b % 5, ALTITUDE[28]) for b in range(200, 241)]
        sightings += [(b, 50, ALTITUDE[28]) for b in (350, 351, 352, 353, 354, 355, 356, 357, 358, 359,
                                                 0, 1, 2)]
        self.feeder.send(reports(self.station, sightings))
        self.open_page()
        self.send([(120, 90, ALTITUDE[28])])
        sx, sy = self.station_point()
        for kind in ("band-28", "band-29"):
            with self.subTest(path=kind):
                paths = self.attributes(f"#map path.{kind}", "d")
                self.assertEqual(len(paths), 1)
                runs = subpaths(paths[0][0])
                # 10..30, 120 alone, 200..240, and 350..2 across north: each a fan from the station.
                self.assertEqual(len(runs), 4)
                for run in runs:
                    self.assertAlmostEqual(run[0][0], sx, delta=1.5)
                    self.assertAlmostEqual(run[0][1], sy, delta=1.5)
        diagram = self.driver.find_element(By.CSS_SELECTOR, "#diagram .diagram-band-28")
        self.assertEqual(len(subpaths(diagram.get_attribute("d"))), 4)

    def test_a_full_circle_is_one_ring(self):
        self.start()
        self.feeder.send(reports(self.station, [(b, 120, ALTITUDE[26]) for b in range(360)]))
        self.open_page()
        self.send([(45, 130, ALTITUDE[26])])
        runs = subpaths(self.band_paths("band", 26)[0])
        self.assertEqual(len(runs), 1)
        sx, sy = self.station_point()
        self.assertGreater(min(math.hypot(x - sx, y - sy) for x, y in runs[0]), 10)

        # Range rings in each unit: 1, 2 or 5 times a power of ten, at most seven out to the
        # farthest point; the unit is remembered over a reload. A later snapshot may still
        # come (its counts), so the farthest point and the labels are read in one script, and
        # until they agree.
        def rings_and_farthest():
            return self.js("""
                const farthest = Math.max(0, ...window.rangeconvPage.snapshot().layers
                    .map(l => l.stats.max_range_nm || 0));
                const labels = [...document.querySelectorAll('#map .ring-label')]
                    .map(e => e.textContent);
                return [farthest, labels];""")

        for unit, label, per_nm in (("nm", "NM", 1), ("km", "km", 1.852),
                                    ("mi", "mi", 1.852 / 1.609344)):
            with self.subTest(unit=unit):
                Select(self.driver.find_element(By.ID, "unit")).select_by_value(unit)

                def expected(farthest):
                    reach = farthest * per_nm
                    step = min(m * 10 ** k for k in range(-1, 6) for m in (1, 2, 5)
                               if math.ceil(reach / (m * 10 ** k)) <= 7)
                    return [f"{k * step:g} {label}" for k in range(1, math.ceil(reach / step) + 1)]

                def agree():
                    farthest, labels = rings_and_farthest()
                    return labels == expected(farthest)

                try:
                    wait_for(agree, timeout=5, message="the range rings of the farthest point")
                except AssertionError:
                    farthest, labels = rings_and_farthest()
                    self.assertEqual(labels, expected(farthest))
                # Read in the page: the table is drawn anew with each snapshot.
                header = self.js("return document.querySelector('#stats thead').textContent")
                self.assertIn(f"Farthest {label}", header)
        self.driver.refresh()
        self.wait_version(1)
        self.assertEqual(Select(self.driver.find_element(By.ID, "unit")).first_selected_option
                         .get_attribute("value"), "mi")

    def test_the_view_follows_the_coverage_until_the_map_is_moved(self):
        self.start()
        self.feeder.send(reports(self.station, [(b, 20, ALTITUDE[25]) for b in range(0, 360, 10)]))
        self.open_page()
        map_box = self.driver.find_element(By.ID, "map")
        width, height = map_box.size["width"], map_box.size["height"]

        def on_screen(bearing, nm):
            x, y = self.js("return window.rangeconvPage.containerPoint(arguments[0], arguments[1])",
                           *destination(*self.station, bearing, nm))
            return 0 <= x <= width and 0 <= y <= height

        self.assertFalse(on_screen(0, 250))
        self.send([(0, 250, ALTITUDE[28])])
        self.assertTrue(on_screen(0, 250))
        # Moved by hand, the map stays where the user put it.
        where = "return window.rangeconvPage.containerPoint(arguments[0], arguments[1])"
        centred = self.js(where, *self.station)
        ActionChains(self.driver).move_to_element(map_box).click_and_hold().move_by_offset(
            40, 30).release().perform()
        moved = self.js(where, *self.station)
        self.assertGreater(math.dist(centred, moved), 30)
        self.send([(180, 480, ALTITUDE[28])])
        self.assertEqual(self.js(where, *self.station), moved)

    def test_compare_draws_the_ghost(self):
        # The compared result: a survey of a small log, written as an outline.
        folder = tempfile.mkdtemp(prefix="rangeconv-page-test-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        log = os.path.join(folder, "lastweek.log")
        out = os.path.join(folder, "lastweek.out")
        with open(log, "w", newline="") as f:
            for line in reports(LONDON, [(b, 90, ALTITUDE[27]) for b in range(0, 180)]):
                f.write(line + "\r\n")
        subprocess.run(CONVERTER + ["survey", log, "--lat", str(LONDON[0]), "--lon",
                                    str(LONDON[1]), "--no-confirm", "--quiet", "-o", out],
                       check=True, timeout=30)
        self.start(extra=["--compare", out])
        self.feeder.send(reports(self.station, [(b, 120, ALTITUDE[27]) for b in range(90, 270)]))
        self.open_page()
        self.send([(300, 50, ALTITUDE[27])])
        for band in (27, 29):
            with self.subTest(band=band):
                ghosts = self.attributes(f"#map path.ghost-{band}", "fill", "stroke-dasharray", "d")
                self.assertEqual(len(ghosts), 1)
                fill, dashes, d = ghosts[0]
                self.assertEqual(fill, "none")
                self.assertTrue(dashes)
                self.assertEqual(len(subpaths(d)), 1)
        self.assertEqual(self.band_paths("ghost", 25), [])
        header = self.texts("#stats thead th")
        row = self.texts('#stats tr[data-band="27"] > *')
        # Now 90..269 and 300; then 0..179: gained 180..269 and 300, lost 0..89.
        self.assertEqual(row[header.index("Gained")], "91")
        self.assertEqual(row[header.index("Lost")], "90")
        self.driver.find_element(By.ID, "band-27").click()
        self.assertEqual(self.band_paths("ghost", 27), [])
        self.driver.find_element(By.ID, "band-27").click()


class Overlays(PageTest):
    def test_theoretical_rings_are_dotted(self):
        self.start((48.5, 135.0), extra=["--theoretical", os.path.join(DATA, "heywhatsthat_upintheair.json")])
        self.feeder.send(reports(self.station, [(b, 60, ALTITUDE[26]) for b in range(0, 360, 2)]))
        self.open_page()
        self.send([(1, 65, ALTITUDE[26])])
        rings = self.driver.find_elements(By.CSS_SELECTOR, "#map path.theoretical")
        # The 3048 m and 12192 m rings at least; the two-point 1000 m one may be left out.
        self.assertGreaterEqual(len(rings), 2)
        for ring in rings:
            self.assertEqual(ring.get_attribute("fill"), "none")
            self.assertTrue(ring.get_attribute("stroke-dasharray"))
            self.assertNotIn("NaN", ring.get_attribute("d"))
        self.assertIn("heywhatsthat_upintheair.json", self.driver.find_element(By.ID, "extras").text)

    def test_a_tile_server_replaces_the_base_map(self):
        tiles = TileServer()
        self.addCleanup(tiles.close)
        template = f"http://127.0.0.1:{tiles.port}/tiles/{{z}}/{{x}}/{{y}}.png"
        self.start(extra=["--tiles", template])
        self.allowed.append(f"http://127.0.0.1:{tiles.port}/tiles/")
        self.feeder.send(reports(self.station, [(b, 60, ALTITUDE[25]) for b in range(0, 360, 2)]))
        self.open_page()
        self.send([(1, 65, ALTITUDE[25])])
        wait_for(lambda: tiles.paths, 15, message="a tile asked for")
        self.assertTrue(all(re.fullmatch(r"/tiles/\d+/\d+/\d+\.png", p) for p in tiles.paths),
                        tiles.paths)
        srcs = [e.get_attribute("src") for e in self.driver.find_elements(By.CSS_SELECTOR, "img.leaflet-tile")]
        self.assertTrue(srcs)
        # Zoomed in, the map drops the tiles it had and those still loading: quietly. The first
        # views' tiles may still be coming (the view is fitted to the coverage as it grows):
        # the zoom goes to a level none of them had, whose tiles the browser cannot have kept.
        def settled():
            count = len(tiles.paths)
            time.sleep(0.5)
            return len(tiles.paths) == count

        wait_for(settled, 15, message="the first view's tiles")
        zoom = lambda path: int(path.split("/")[2])
        first = max(zoom(p) for p in tiles.paths)
        levels = max(2, first + 1 - self.js("return window.rangeconvPage.zoom()"))
        self.js("window.rangeconvPage.zoomIn(arguments[0])", levels)
        wait_for(lambda: any(zoom(p) > first for p in tiles.paths), 15,
                 message="the tiles of the new zoom")
        wait_for(lambda: self.js("return [...document.querySelectorAll('.leaflet-tile-container')]"
                                 ".filter(c => c.children.length).length === 1"), 15,
                 message="the tiles of the first zoom dropped")
        self.assertIn("your tile server",
                      self.driver.find_element(By.CLASS_NAME, "leaflet-control-attribution").text)
        # The built-in base map is neither drawn nor fetched.
        self.assertIsNone(self.js("return document.body.dataset.basemap || null"))
        self.assertFalse(self.js("return performance.getEntriesByType('resource')"
                                 ".some(e => e.name.includes('countries-50m'))"))


def saved_results_snapshot():
    """A snapshot of `serve` on saved files, as the JSON describes one: no counts, no times,
    points without altitude, time or aircraft, compare and theoretical figures, some null."""
    station = (51.47, -0.4543)
    names = ["GND to 9999 ft", "10000 to 19999 ft", "20000 to 29999 ft", "above 30000 ft",
             "all data"]
    colours = ["#d62728", "#ff7f0e", "#2ca02c", "#1f77b4", "#9467bd"]
    figures = [  # gained, lost, median change, theoretical %
        (12, 3, 4.1, 71.3), (0, 0, -2.25, None), (5, 7, None, 40.0), (None, None, None, None),
        (1, 0, 0.0, 99.95)]
    layers = []
    for i, layer in enumerate(range(25, 30)):
        bearings = [None] * 360
        for b in range(0, 360):
            if b % 90 < 60:
                nm = 50 + 30 * i + b % 7
                lat, lon = destination(*station, b, nm)
                bearings[b] = {"nm": nm, "km": nm * 1.852, "lat": lat, "lon": lon,
                               "bearing": float(b), "alt": None, "time": None, "address": None}
        gained, lost, change, theory = figures[i]
        layers.append({
            "layer": layer, "name": names[i], "colour": colours[i], "bearings": bearings,
            "stats": {"bearings_with_data": 240, "max_range_nm": 56.0 + 30 * i,
                      "max_range_km": (56.0 + 30 * i) * 1.852, "max_range_bearing": 6.0,
                      "median_range_nm": 53.0 + 30 * i, "area_km2": 12345.6 * (i + 1)},
            "compare": None if gained is None else {
                "bearings_gained": gained, "bearings_lost": lost, "median_change_nm": change},
            "theoretical_percent": theory})
    return {
        "version": 3, "state": "following", "published": "2026-12-31T10:15:02Z",
        "station": {"lat": station[0], "lon": station[1]},
        "survey": {"kind": "files", "inputs": ["coverage.out"], "live": None, "connected": None,
                   "merged": None, "since": None, "until": None, "hours": None,
                   "counts": None, "max_range_nm": None},
        "layers": layers,
        "compare": {"name": "lastweek.out", "layers": [
            {"layer": l["layer"], "bearings": [None if p is None else {
                "nm": p["nm"] * 0.9, "lat": p["lat"], "lon": p["lon"]} for p in l["bearings"]]}
            for l in layers]},
        "theoretical": {"name": "upintheair.json", "rings": [
            {"alt_ft": 10000, "alt_m": 3048, "layer": 26,
             "points": [list(destination(*station, b, 150)) for b in range(0, 360, 10)]}]},
        "tiles": None,
        "downloads": [{"name": "coverage.out", "url": "download/coverage.out",
                       "label": "Outline (.out)"},
                      {"name": "coverage.kml", "url": "download/coverage.kml", "label": "KML"}],
    }


class SavedResults(PageTest):
    """Every field of the JSON as the page reads it, from a snapshot served as it stands."""

    def test_a_snapshot_of_saved_files(self):
        folder = tempfile.mkdtemp(prefix="rangeconv-page-test-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, "snapshot.json")
        with open(path, "w") as f:
            json.dump(saved_results_snapshot(), f)
        self.station = (51.47, -0.4543)
        self.allowed = []
        self.survey = Survey(None, *self.station, command=[sys.executable, SNAPSHOT_SERVER, path])
        self.addCleanup(self.survey.close)
        self.open_page(3)
        self.assertEqual(self.driver.find_element(By.ID, "state").text, "following")
        self.assertIn("Saved results · coverage.out", self.driver.find_element(By.ID, "span").text)
        self.assertEqual(self.driver.find_element(By.ID, "published").text,
                         "updated 2026-12-31 10:15:02 UTC")

        header = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#stats thead th")]
        cells = {band: [e.text for e in self.driver.find_elements(
            By.CSS_SELECTOR, f'#stats tr[data-band="{band}"] > *')] for band in range(25, 30)}
        columns = ["Gained", "Lost", "Median change NM", "% of theoretical", "Area km²"]
        expected = {
            25: ["12", "3", "+4.1", "71.3 %", "12,346"],
            26: ["0", "0", "-2.3", "–", "24,691"],
            27: ["5", "7", "–", "40.0 %", "37,037"],
            28: ["–", "–", "–", "–", "49,382"],
            29: ["1", "0", "0.0", "100.0 %", "61,728"],
        }
        for band, want in expected.items():
            with self.subTest(band=band):
                self.assertEqual([cells[band][header.index(c)] for c in columns], want)

        # Four runs a band (0..59, 90..149, ...), each a fan; its ghost likewise.
        for kind in ("band", "ghost"):
            with self.subTest(kind=kind):
                self.assertEqual(len(subpaths(self.band_paths(kind, 27)[0])), 4)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#map path.theoretical")), 1)
        self.assertIn("lastweek.out", self.driver.find_element(By.ID, "extras").text)
        self.assertEqual([a.text for a in self.driver.find_elements(By.CSS_SELECTOR, "#downloads a")],
                         ["Outline (.out)", "KML"])

        # A point of a saved file has no altitude, time or aircraft; a gap has no report.
        map_box = self.driver.find_element(By.ID, "map")
        for bearing, want in ((30, "altitude unknown · time unknown · aircraft unknown"),
                              (75, "no report")):
            with self.subTest(bearing=bearing):
                x, y = self.js("return window.rangeconvPage.containerPoint(arguments[0], arguments[1])",
                               *destination(*self.station, bearing, 120))
                ActionChains(self.driver).move_to_element_with_offset(
                    map_box, int(x - map_box.size["width"] / 2),
                    int(y - map_box.size["height"] / 2)).perform()
                wait_for(lambda: f"Bearing {bearing}°" in self.driver.find_element(By.ID, "hover").text,
                         3, message="the hover box")
                self.assertIn(want, self.js(
                    "return document.querySelector(arguments[0]).innerText", '#hover dd[data-band="25"]'))


class Antimeridian(PageTest):
    def test_one_outline_across_the_antimeridian(self):
        station = (-17.75, 179.5)
        self.start(station)
        self.feeder.send(reports(station, [(b, 150 + 30 * math.sin(math.radians(b)), ALTITUDE[28])
                                           for b in range(360)]))
        self.open_page()
        self.send([(0, 100, ALTITUDE[25])])
        sx, _ = self.station_point()
        # Pixels to a degree of longitude, from two longitudes on the station's side of 180.
        per_degree = (sx - self.layer_point(station[0], station[1] - 2)[0]) / 2
        # The outline reaches 180 NM east, across 180, and 120 NM west.
        east = destination(*station, 90, 180)[1] % 360
        west = destination(*station, 270, 120)[1] % 360
        for band in (28, 29):
            with self.subTest(band=band):
                runs = subpaths(self.band_paths("band", band)[0])
                self.assertEqual(len(runs), 1)
                xs = sorted(x for x, _ in runs[0])
                self.assertLess(xs[0], sx)
                self.assertGreater(xs[-1], sx)
                self.assertAlmostEqual((xs[-1] - xs[0]) / per_degree, east - west, delta=0.2)
                # Contiguous: no point thrown a world's width away.
                self.assertLess(max(b - a for a, b in zip(xs, xs[1:])), per_degree)
        spoke = subpaths(self.band_paths("band", 25)[0])[0]
        self.assertEqual(len(spoke), 2)
        self.assertAlmostEqual(spoke[1][0], sx, delta=2)


class PolesAndPolling(PageTest):
    def test_a_station_near_the_pole_draws_without_errors(self):
        station = (84.5, 20.0)
        self.start(station)
        self.feeder.send(reports(station, [(b, 200, ALTITUDE[28]) for b in range(0, 360, 2)]))
        self.open_page()
        self.send([(1, 250, ALTITUDE[28])])
        d = self.band_paths("band", 28)[0]
        self.assertNotIn("NaN", d)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#map path[d*='NaN']"), [])

    def test_without_event_streams_the_page_polls(self):
        self.start()
        self.feeder.send(reports(self.station, [(b, 60, ALTITUDE[25]) for b in range(0, 90)]))
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": "delete window.EventSource;"})
        try:
            self.open_page()
            self.assertIn("every 2 s", self.driver.find_element(By.ID, "stream").text)
            self.send([(180, 70, ALTITUDE[25])])
        finally:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": ""})


class StreamsRefused(PageTest):
    def test_beyond_the_cap_on_event_streams_the_page_polls(self):
        self.start()
        self.feeder.send(reports(self.station, [(b, 60, ALTITUDE[25]) for b in range(0, 90)]))
        # Streams held open until the server refuses one.
        host, port = re.match(r"http://([^:/]+):(\d+)/", self.survey.url).groups()
        held = []
        self.addCleanup(lambda: [s.close() for s in held])
        for _ in range(256):
            s = socket.create_connection((host, int(port)), timeout=10)
            held.append(s)
            s.sendall(f"GET /api/events HTTP/1.1\r\nHost: {host}:{port}\r\n\r\n".encode())
            status = s.recv(64).split(b"\r\n")[0]
            if b" 503" in status:
                break
            self.assertIn(b" 200", status)
        else:
            self.fail("the server took 256 event streams")
        self.open_page()
        wait_for(lambda: "every 2 s" in self.driver.find_element(By.ID, "stream").text, 5,
                 message="the page polling")
        self.send([(180, 70, ALTITUDE[25])])
        # The refused stream is the browser's to report; nothing else may be.
        self.refused_stream = True


class BehindAProxy(PageTest):
    def test_the_page_works_under_a_path_prefix(self):
        self.start()
        proxy = PrefixProxy(self.survey.url)
        self.addCleanup(proxy.close)
        self.allowed.append(proxy.url)
        self.feeder.send(reports(self.station, [(b, 60, ALTITUDE[26]) for b in range(0, 180)]))
        self.open_page(url=proxy.url)
        self.assertEqual(self.driver.find_element(By.ID, "stream").text, "live")
        self.send([(200, 70, ALTITUDE[26])])
        wait_for(lambda: self.js("return document.body.dataset.basemap") == "drawn", 10,
                 message="the base map")
        links = [a.get_attribute("href") for a in
                 self.driver.find_elements(By.CSS_SELECTOR, "#downloads a")]
        self.assertTrue(links)
        self.assertTrue(all(link.startswith(proxy.url + "download/") for link in links), links)
        self.assertEqual(proxy.outside, [])


class Phone(PageTest):
    width, height = 360, 740

    def test_fits_a_phone(self):
        self.start()
        self.feeder.send(reports(self.station, [(b, 80, ALTITUDE[26]) for b in range(0, 360, 3)]))
        self.open_page()
        self.send([(7, 90, ALTITUDE[26])])
        self.assertLessEqual(self.js("return document.documentElement.scrollWidth"), 360)
        self.assertEqual(len(self.band_paths("band", 26)), 1)
        self.assertTrue(self.driver.find_element(By.ID, "diagram").is_displayed())


CONVERTER = None

if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--survey", required=True, help="the program serving the page")
    parser.add_argument("--converter", required=True, help="the built rangeconv")
    args, rest = parser.parse_known_args()
    harness.SURVEY = shlex.split(args.survey)
    CONVERTER = [args.converter]
    unittest.main(argv=[sys.argv[0], "-v", *rest])
