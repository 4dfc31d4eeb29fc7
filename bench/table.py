#!/usr/bin/env python3
"""Prints the benchmarks' results as one table: each row a measure, its yardstick from the
same run where it has one, the ratio and the target. Reads the JSON files Google Benchmark
wrote; the medians of repeated runs are used where there are any."""

import json
import sys


def load(paths):
    results = {}
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                    continue
                name = b.get("run_name", b["name"])
                if b.get("run_type") == "aggregate" or name not in results:
                    results[name] = b
    return results


def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


def rate(b):
    return f"{b['lines/s'] / 1e6:.2f} M lines/s"


def duration(b):
    return f"{ms(b):.1f} ms" if ms(b) < 100 else f"{ms(b):.0f} ms"


def megabytes_per_second(b):
    return f"{b['file_MB'] / (ms(b) / 1e3):.1f} MB/s"


# The other programs' JSON outlines, each a generated stress file of 10 MB.
JSON_OUTLINES = (("readsb", "readsb outline.json"), ("vrs", "VRS polar plot"),
                 ("heywhatsthat", "heywhatsthat upintheair.json"))


def main():
    r = load(sys.argv[1:])

    def get(name):
        if name not in r:
            sys.exit(f"table.py: no result for {name}")
        return r[name]

    def paired(prefix):
        # The paired benchmarks run a fixed number of pairs, which their names carry.
        names = [name for name in r if name.startswith(prefix + "/iterations:")]
        if len(names) != 1:
            sys.exit(f"table.py: no result for {prefix}")
        return r[names[0]]

    rows = []

    def row(measure, result, yardstick="", ratio=None, target=None, higher_is_worse=True):
        verdict = ""
        if ratio is not None and target is not None:
            verdict = "met" if (ratio <= target if higher_is_worse else ratio >= target) else "MISSED"
        rows.append((measure, result, yardstick,
                     "" if ratio is None else f"{ratio:.2f}x",
                     "" if target is None else f"{'<=' if higher_is_worse else '>='} {target}x",
                     verdict))

    for doc in ("kml", "outline"):
        core = get(f"BM_RangeToDocument/{doc}/2000000/real_time")
        floor = get(f"BM_Floor/{doc}/2000000/real_time")
        row(f"core, range file to {doc.upper() if doc == 'kml' else doc}, 2,000,000 lines",
            rate(core), f"floor loop {rate(floor)}", ms(core) / ms(floor), 1.25)

    layered = get("BM_LayeredToKml/200/real_time")
    row("core, layered file to KML, 200 five-layer blocks", rate(layered))

    for command in ("kml", "out"):
        big = get(f"BM_Converter/{command}/2000000/manual_time")
        small = get(f"BM_Converter/{command}/361/manual_time")
        mid = get(f"BM_Converter/{command}/2000/manual_time")
        row(f"rangeconv {command}, 2,000,000 lines",
            f"{ms(big):.0f} ms, peak {big['peak_rss_MiB']:.1f} MiB")
        row(f"rangeconv {command}, 361 lines",
            f"{ms(small):.1f} ms, peak {small['peak_rss_MiB']:.1f} MiB")
        growth = big["peak_rss_MiB"] - mid["peak_rss_MiB"]
        rows.append((f"rangeconv {command}, peak memory 2,000,000 against 2,000 lines",
                     f"{big['peak_rss_MiB']:.1f} MiB", f"{mid['peak_rss_MiB']:.1f} MiB",
                     f"+{growth:.1f} MiB", "<= +2 MiB", "met" if growth <= 2 else "MISSED"))

    # The model keeps one point a bearing: at 361 lines the maps and the KML draw the same
    # points, at 2,000,000 the KML writes every line and the maps still 360 points.
    for command in ("geojson", "svg"):
        for lines, target in ((361, 1.5), (2000000, None)):
            result = get(f"BM_Converter/{command}/{lines}/manual_time")
            kml = get(f"BM_Converter/kml/{lines}/manual_time")
            row(f"rangeconv {command} of a range file, {lines:,} lines",
                f"{duration(result)}, peak {result['peak_rss_MiB']:.1f} MiB",
                f"rangeconv kml {duration(kml)}", ms(result) / ms(kml), target)

    for kind, title in JSON_OUTLINES:
        reader = get(f"BM_JsonReader/{kind}/10000000/real_time")
        parse = get(f"BM_JsonParse/{kind}/10000000/real_time")
        row(f"core, {title} reader, 10 MB", megabytes_per_second(reader),
            f"JSON parse alone {megabytes_per_second(parse)}", ms(reader) / ms(parse))
    for kind, title in JSON_OUTLINES:
        stats = get(f"BM_StatsOfJson/{kind}/10000000/manual_time")
        row(f"rangeconv stats, {title}, 10 MB", f"{duration(stats)}, "
            f"{megabytes_per_second(stats)}, peak {stats['peak_rss_MiB']:.0f} MiB")

    for lines, target in ((360, None), (100000, 3)):
        window = get(f"BM_WindowRangeToKml/{lines}/real_time")
        core = get(f"BM_CoreRangeToKml/{lines}/real_time")
        qt = get(f"BM_QtShowsText/{lines}/real_time")
        row(f"window, range file to KML shown, {lines:,} lines", f"{ms(window):.1f} ms",
            f"core into a string {ms(core):.1f} ms", ms(window) / ms(core), target)
        row("  the same, against the core plus Qt showing the text alone", f"{ms(window):.1f} ms",
            f"{ms(core):.1f} + {ms(qt):.1f} ms", ms(window) / (ms(core) + ms(qt)))

    capture = get("BM_CaptureAtClose/10000/real_time")
    zlib = get("BM_ZlibMemoText/10000/real_time")
    row("window, settings capture at close, 10,000-line text area", f"{ms(capture):.1f} ms",
        f"zlib on the text alone {ms(zlib):.1f} ms", ms(capture) / ms(zlib), 2)

    start = get("BM_StartUp/window/manual_time")
    bare = get("BM_StartUp/bare_qt_window/manual_time")
    row("window, start-up to the first shown window", f"{ms(start):.1f} ms",
        f"bare Qt window {ms(bare):.1f} ms", ms(start) / ms(bare), 1.2)

    # The survey of a generated day's SBS log, in the process and as a command; a brief run
    # (CI's) surveys smaller logs.
    sizes = sorted({int(name.split("/")[2]) for name in r
                    if name.startswith("BM_SurveyCommand/plain/")})
    if len(sizes) != 2:
        sys.exit("table.py: no result for BM_SurveyCommand/plain")
    small, day = sizes
    # The verdicts are on the ratios timed in pairs, back to back; the times are medians of
    # runs apart.
    floor = get(f"BM_Floor/{day}/real_time")
    one = get(f"BM_SurveyLogs/{day}/1/real_time")
    row(f"survey, one thread, {day:,}-line SBS log", f"{ms(one):.0f} ms, {rate(one)}",
        f"floor loop {ms(floor):.0f} ms", paired(f"BM_PairedWithFloor/{day}")["ratio"], 2)
    # The floor loop split over as many threads shows what the machine gives at most.
    floor_one = get(f"BM_FloorThreads/{day}/1/real_time")
    for threads in (2, 4, 8):
        many = get(f"BM_SurveyLogs/{day}/{threads}/real_time")
        floor_many = get(f"BM_FloorThreads/{day}/{threads}/real_time")
        pairs = paired(f"BM_PairedSpeedUp/{day}/{threads}")
        row(f"survey, {threads} threads, the same log, speed-up per thread",
            f"{ms(many):.0f} ms, {ms(one) / ms(many):.2f}x faster",
            f"one thread {ms(one):.0f} ms; floor loop {ms(floor_one) / ms(floor_many) / threads:.2f} per thread",
            pairs["speedup_per_thread"], 0.7, higher_is_worse=False)
    eight = get(f"BM_SurveyLogs/{day}/8/real_time")
    rows.append((f"survey, geodesics computed, {day:,}-line SBS log",
                 f"{one['geodesics']:,.0f} on one thread, {eight['geodesics']:,.0f} on 8",
                 f"{one['positions']:,.0f} position reports", "", "", ""))

    plain = get(f"BM_SurveyCommand/plain/{day}/manual_time")
    fewer = get(f"BM_SurveyCommand/plain/{small}/manual_time")
    for lines, result in ((day, plain), (small, fewer)):
        row(f"rangeconv survey, {lines:,} lines, every core",
            f"{duration(result)}, peak {result['peak_rss_MiB']:.1f} MiB")
    growth = plain["peak_rss_MiB"] - fewer["peak_rss_MiB"]
    rows.append((f"rangeconv survey, peak memory {day:,} against {small:,} lines",
                 f"{plain['peak_rss_MiB']:.1f} MiB", f"{fewer['peak_rss_MiB']:.1f} MiB",
                 f"{growth:+.1f} MiB", "<= +16 MiB", "met" if abs(growth) <= 16 else "MISSED"))
    for kind, title, tool, yardstick in (
            ("gzip", "one gzip file", "Zcat", "zcat"),
            ("gzip_parts", "4 gzip files", "Zcat", "zcat of the 4 in turn"),
            ("zstd", "one zstd file", "Zstdcat", "zstdcat"),
            ("xz", "one xz file", "Xzcat", "xzcat")):
        survey = get(f"BM_SurveyCommand/{kind}/{day}/manual_time")
        cat = get(f"BM_{tool}/{kind}/{day}/manual_time")
        row(f"rangeconv survey, the same lines in {title} ({survey['file_MB']:.0f} MB)",
            f"{duration(survey)}, peak {survey['peak_rss_MiB']:.1f} MiB",
            f"{yardstick} {duration(cat)}", ms(survey) / ms(cat), 1.2)
        if kind == "gzip":
            inflate = get(f"BM_Inflate/{day}/real_time")
            row("  the same, against zlib inflating the file alone", duration(survey),
                f"zlib {duration(inflate)}", ms(survey) / ms(inflate))
    python = get(f"BM_PythonYardstick/{day}/manual_time")
    row(f"rangeconv survey against the Python yardstick, {day:,} lines", duration(plain),
        f"Python {ms(python) / 1e3:.1f} s", ms(python) / ms(plain), 30, higher_is_worse=False)

    header = ("Measure", "Result", "Yardstick (same run)", "Ratio", "Target", "Verdict")
    widths = [max(len(str(x[i])) for x in rows + [header]) for i in range(len(header))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for cells in rows:
        print(line(cells))


if __name__ == "__main__":
    main()
