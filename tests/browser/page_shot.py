#!/usr/bin/python3
"""The live page of a log survey, once done, as a PNG (scripts/page_screenshot.sh).

usage: page_shot.py --survey PROGRAM LOG PNG
"""

import argparse
import os
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, serve_logs, wait_for  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

STATION = (51.47, -0.4543)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--survey", required=True)
    parser.add_argument("log")
    parser.add_argument("png")
    args = parser.parse_args()
    survey = serve_logs(shlex.split(args.survey), [args.log], *STATION)
    browser = Browser(1280, 800)
    try:
        driver = browser.driver
        driver.get(survey.url)
        wait_for(lambda: driver.execute_script(
            "return document.body.dataset.basemap === 'drawn' && "
            "document.getElementById('state').textContent === 'done'"), 60,
            message="the survey done and drawn")
        # The farthest bearing of "all", pointed at, so the picture shows what a hover tells.
        far = driver.execute_script("""
            const l = window.rangeconvPage.snapshot().layers.find(l => l.layer === 29);
            const b = Math.round(l.stats.max_range_bearing) % 360;
            const p = l.bearings[b];
            return window.rangeconvPage.containerPoint(p.lat, p.lon);""")
        map_box = driver.find_element(By.ID, "map")
        ActionChains(driver).move_to_element_with_offset(
            map_box, int(far[0] - map_box.size["width"] / 2),
            int(far[1] - map_box.size["height"] / 2)).perform()
        wait_for(lambda: "Bearing" in driver.find_element(By.ID, "hover").text, 5,
                 message="the hover box")
        driver.save_screenshot(args.png)
        problems = [m for m in browser.console() if m["level"] in ("SEVERE", "WARNING")]
        if problems:
            sys.exit(f"the browser's console: {problems}")
    finally:
        browser.close()
        survey.close()


if __name__ == "__main__":
    main()
