#!/usr/bin/python3
"""The live page's first full draw in headless Chromium: the page of a done log survey (five
bands of a generated log) loaded N times, the time from navigation to the page's mark
`rangeconv-first-draw` (every outline drawn) and to `rangeconv-basemap` (the offline base map
drawn); median, least and most.

usage: page_bench.py --survey PROGRAM --log-gen SBS_LOG_GEN --data DIR [--runs N]
                     [--cpu-slowdown F] [--benchmark_repetitions=R ...]
Google Benchmark's options, which bench/run.sh gives every benchmark, are taken as far as they
mean something here: R repetitions make 5 R runs.
"""

import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "browser"))
from harness import Browser, serve_logs, wait_for  # noqa: E402

STATION = (51.47, -0.4543)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--survey", required=True)
    parser.add_argument("--log-gen", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--runs", type=int)
    parser.add_argument("--cpu-slowdown", type=float, default=1)
    parser.add_argument("--benchmark_repetitions", type=int, default=3)
    args, _ = parser.parse_known_args()
    runs = args.runs or 5 * max(1, args.benchmark_repetitions)

    os.makedirs(args.data, exist_ok=True)
    log = os.path.join(args.data, "page_survey.log")
    if not os.path.exists(log):
        subprocess.run([args.log_gen, "--seed", "3", "--start", "2026-06-21T06:00:00",
                        "--lines", "200000", "-o", log + ".part"], check=True)
        os.replace(log + ".part", log)

    survey = serve_logs(shlex.split(args.survey), [log], *STATION)
    browser = None
    try:
        def done():
            with urllib.request.urlopen(survey.url + "api/coverage.json", timeout=10) as r:
                return json.load(r)["state"] == "done"

        wait_for(done, 120, interval=0.2, message="the survey done")
        browser = Browser(1280, 800)
        driver = browser.driver
        if args.cpu_slowdown != 1:
            driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": args.cpu_slowdown})
        first, base = [], []
        for _ in range(runs):
            driver.get("about:blank")
            driver.get(survey.url)
            marks = wait_for(lambda: driver.execute_script("""
                const f = performance.getEntriesByName('rangeconv-first-draw')[0];
                const b = performance.getEntriesByName('rangeconv-basemap')[0];
                return f && b ? [f.startTime, b.startTime] : null;"""), 60,
                message="the page's marks")
            first.append(marks[0])
            base.append(marks[1])
    finally:
        if browser:
            browser.close()
        survey.close()

    slow = f", CPU {args.cpu_slowdown:g}x slower" if args.cpu_slowdown != 1 else ""
    print(f"live page, 5 bands of a done log survey, {runs} loads{slow}:")
    for name, values in (("first draw", first), ("base map (countries-50m)", base)):
        print(f"  {name:26} median {statistics.median(values):7.1f} ms, "
              f"least {min(values):7.1f} ms, most {max(values):7.1f} ms")


if __name__ == "__main__":
    main()
