"""What the page's browser tests share: a loopback SBS feeder, the survey serving the page, and
headless Chromium driven by selenium.

The survey program is given on the command line (--survey PROGRAM, with any leading arguments
as one shell-quoted string); it is started as
`PROGRAM survey --connect 127.0.0.1:P --lat .. --lon .. --no-confirm --serve 127.0.0.1:0` and the
page's address is read from its standard error.
"""

import math
import os
import queue
import re
import shlex
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

EARTH_RADIUS_NM = 6371008.8 / 1852
SURVEY = None  # the command that starts the survey, a list; set by the test's main
URL_LINE = re.compile(r"the page is at (http://127\.0\.0\.1:\d+/\S*)")


def destination(lat, lon, bearing, nm):
    """The point `nm` from (lat, lon) on `bearing`, on a sphere."""
    d = nm / EARTH_RADIUS_NM
    p1, t = math.radians(lat), math.radians(bearing)
    p2 = math.asin(math.sin(p1) * math.cos(d) + math.cos(p1) * math.sin(d) * math.cos(t))
    l2 = math.radians(lon) + math.atan2(math.sin(t) * math.sin(d) * math.cos(p1),
                                        math.cos(d) - math.sin(p1) * math.sin(p2))
    lon2 = (math.degrees(l2) + 540) % 360 - 180
    return math.degrees(p2), lon2


def sbs_line(address, lat, lon, alt, when):
    """An airborne position (MSG,3) at `when`, a datetime in UTC."""
    date, clock = when.strftime("%Y/%m/%d"), when.strftime("%H:%M:%S.000")
    alt_text = "" if alt is None else str(alt)
    return (f"MSG,3,1,1,{address},1,{date},{clock},{date},{clock},,{alt_text},,,"
            f"{lat:.5f},{lon:.5f},,,0,0,0,0")


class Feeder:
    """A decoder's SBS port on a free loopback port: takes one connection and sends lines when
    told."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(20)
        self.port = self.listener.getsockname()[1]
        self.client = None

    def send(self, lines):
        if self.client is None:
            self.client, _ = self.listener.accept()
        self.client.sendall("".join(line + "\r\n" for line in lines).encode("ascii"))

    def close(self):
        for s in (self.client, self.listener):
            if s is not None:
                s.close()


class Survey:
    """The survey serving the page, fed by `feeder`; stopped (and waited for) by close()."""

    def __init__(self, feeder, lat, lon, extra=(), command=None):
        if command is None:
            command = SURVEY + ["survey", "--connect", f"127.0.0.1:{feeder.port}", "--lat",
                                str(lat), "--lon", str(lon), "--no-confirm", "--serve",
                                "127.0.0.1:0", *extra]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
        self.stderr = []
        lines = queue.Queue()

        def read():
            for line in self.process.stderr:
                self.stderr.append(line)
                lines.put(line)
            lines.put(None)

        self.reader = threading.Thread(target=read, daemon=True)
        self.reader.start()
        deadline = time.monotonic() + 20
        self.url = None
        while self.url is None:
            try:
                line = lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                line = None
            if line is None:
                self.close()
                raise AssertionError("the survey named no page: " + "".join(self.stderr))
            match = URL_LINE.search(line)
            if match:
                self.url = match.group(1)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.reader.join(timeout=5)
        self.process.stderr.close()


def serve_logs(program, logs, lat, lon):
    """A survey of logs serving the page, which stays up once the survey is done."""
    return Survey(None, lat, lon, command=program + [
        "survey", *logs, "--lat", str(lat), "--lon", str(lon), "--quiet", "--serve",
        "127.0.0.1:0"])


def find_program(env, *names):
    if os.environ.get(env):
        return os.environ[env]
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError(f"none of {', '.join(names)} is on PATH; give it in {env}")


class Browser:
    """Headless Chromium in a new profile, its console kept."""

    def __init__(self, width=1280, height=800):
        self.profile = tempfile.mkdtemp(prefix="rangeconv-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = find_program("CHROMIUM", "chromium", "chromium-browser",
                                               "google-chrome")
        for flag in ("--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-dev-shm-usage", "--hide-scrollbars",
                     "--force-device-scale-factor=1", f"--user-data-dir={self.profile}",
                     f"--window-size={width},{height}"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service(find_program("CHROMEDRIVER", "chromedriver"))
        self.driver = webdriver.Chrome(service=service, options=options)
        # A window is never narrower than 500 px: a phone's width is emulated.
        if width < 500:
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})
        self.driver.set_page_load_timeout(20)
        self.driver.set_script_timeout(20)

    def console(self):
        """The console's messages since the last call."""
        return self.driver.get_log("browser")

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


def wait_for(what, timeout=10, interval=0.05, message="condition"):
    """Calls `what` until it returns something true, and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = what()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {message}")
        time.sleep(interval)


PATH_NUMBERS = re.compile(r"-?\d+(?:\.\d+)?")


def subpaths(d):
    """An SVG path's subpaths, each a list of (x, y)."""
    result = []
    for part in re.split(r"(?=M)", d or ""):
        numbers = [float(n) for n in PATH_NUMBERS.findall(part)]
        if numbers:
            result.append(list(zip(numbers[0::2], numbers[1::2])))
    return result
