#!/usr/bin/env python3
"""The survey of a log with the live page served and pages reading it, against the same
survey without: what serving costs the survey.

Each run is a new `rangeconv survey LOG` process on every core; its time runs from the start
to the first line of its summary on standard error, which both say once the survey is done
(with --serve the process then goes on serving until it is stopped). The served runs have
PAGES clients that do what the page does: one event stream each, and a full fetch of
api/coverage.json on every event. Runs alternate, served and plain, and the ratio is taken
pair by pair, so that a slow spell of the machine falls on both halves of a pair.

Usage: serve_bench.py RANGECONV SBS_LOG_GEN DATA_DIR [--lines N] [--pairs N] [--pages N]
       [--benchmark_min_time=T ...]   (below 0.1 s, as in CI: a log a hundred times smaller)
Writes one JSON line of results to standard output.
"""

import http.client
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

LAT, LON = "48.49279513007906", "135.06449582576704"
URL_LINE = re.compile(r"the page is at http://([^/:]+|\[[^\]]+\]):(\d+)/")


def make_log(generator, data_dir, lines):
    os.makedirs(data_dir, exist_ok=True)
    path = os.path.join(data_dir, f"serve-bench-{lines}.log")
    if not os.path.exists(path):
        part = path + ".part"
        subprocess.run([generator, "--lat", LAT, "--lon", LON, "--seed", "1", "--lines",
                        str(lines), "-o", part], check=True)
        os.replace(part, path)
    return path


class Page(threading.Thread):
    """One open page: an event stream, and the snapshot fetched anew on every event."""

    def __init__(self, port, stop):
        super().__init__(daemon=True)
        self.port, self.stop, self.fetches, self.error = port, stop, 0, None

    def fetch_snapshot(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request("GET", "/api/coverage.json")
        body = conn.getresponse().read()
        conn.close()
        json.loads(body)
        self.fetches += 1

    def run(self):
        try:
            conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
            conn.request("GET", "/api/events", headers={"Accept": "text/event-stream"})
            response = conn.getresponse()
            while not self.stop.is_set():
                line = response.fp.readline()
                if not line:
                    break
                if line.startswith(b"data:"):
                    self.fetch_snapshot()
            conn.close()
        except Exception as e:  # the server stopping ends the stream as well
            if not self.stop.is_set():
                self.error = repr(e)


def one_run(rangeconv, log, pages, served):
    command = [rangeconv, "survey", log, "--lat", LAT, "--lon", LON, "-o", os.devnull]
    if served:
        command += ["--serve", "127.0.0.1:0"]
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    stop = threading.Event()
    clients = []
    elapsed = None
    for line in process.stderr:
        found = URL_LINE.search(line)
        if found and served:
            port = int(found.group(2))
            clients = [Page(port, stop) for _ in range(pages)]
            for client in clients:
                client.start()
        elif re.search(r"\d+ lines?, ", line):
            elapsed = time.monotonic() - start
            break
    fetches = sum(c.fetches for c in clients)
    stop.set()
    if served:
        process.send_signal(signal.SIGINT)
    process.stderr.close()
    process.wait(timeout=30)
    for client in clients:
        client.join(timeout=5)
    errors = [c.error for c in clients if c.error]
    if elapsed is None:
        raise SystemExit(f"no summary from {' '.join(command)} (exit {process.returncode})")
    if errors:
        raise SystemExit(f"a page failed: {errors[0]}")
    return elapsed, fetches


def main():
    args = sys.argv[1:]
    if len(args) < 3:
        raise SystemExit(__doc__)
    rangeconv, generator, data_dir = args[:3]
    lines, pairs, pages, brief = 10_000_000, 5, 5, False
    rest = args[3:]
    i = 0
    while i < len(rest):
        arg = rest[i]
        if arg in ("--lines", "--pairs", "--pages"):
            value = int(rest[i + 1])
            i += 2
            if arg == "--lines":
                lines = value
            elif arg == "--pairs":
                pairs = value
            else:
                pages = value
            continue
        if arg.startswith("--benchmark_min_time="):
            brief = float(arg.split("=", 1)[1].rstrip("s")) < 0.1
        elif arg.startswith("--benchmark_repetitions="):
            pairs = max(1, int(arg.split("=", 1)[1]))
        i += 1
    if brief:
        lines //= 100
    log = make_log(generator, data_dir, lines)
    with open(log, "rb") as f:  # into the page cache before the first timed run
        while f.read(1 << 24):
            pass
    served, plain, ratios, fetches = [], [], [], []
    for _ in range(pairs):
        a, n = one_run(rangeconv, log, pages, True)
        b, _ = one_run(rangeconv, log, pages, False)
        served.append(a)
        plain.append(b)
        ratios.append(a / b)
        fetches.append(n)
    print(json.dumps({
        "name": "survey with --serve and pages / without",
        "lines": lines, "pages": pages, "pairs": pairs,
        "served_s": statistics.median(served), "plain_s": statistics.median(plain),
        "ratio_median": statistics.median(ratios), "ratio_min": min(ratios),
        "ratio_max": max(ratios), "snapshot_fetches_median": statistics.median(fetches),
    }))


if __name__ == "__main__":
    main()
