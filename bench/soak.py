#!/usr/bin/env python3
"""Days of a busy station's reports through the live survey at full speed, with state writes,
restarts and SIGHUPs, against the survey of the same lines as a log.

The lines come from sbs-log-gen in pieces of about a simulated hour, each piece's sky sized
by the hour of the day (--aircraft at 16:00 UTC, --night of that at 04:00), each piece
starting where the one before ended: the times advance --days. Nothing is stored: the
pieces are generated again for the comparison, the same settings giving the same bytes.

A feeder on 127.0.0.1 (a free port) sends them to `rangeconv survey --connect` as fast as it
reads. Every --restart-every simulated hours (or --restarts times in all) the survey is
stopped and started again: by SIGTERM, or every --kill-every-th time by SIGKILL; --hups
times in between it gets a SIGHUP (with --state only), which must write -o and not stop it. What a run counted is what reached its last state write: the next
run's first journal line says how many lines the state holds (the last run's: the Lines
note of the final document). The log of the comparison is exactly those lines of each run,
in order; the final document (-o, --as out) must equal its offline survey byte for byte,
but for the one note that names the input (`Live 127.0.0.1:PORT` against
`Log standard input`).

Without --state (a survey that has none, or --carry merge) each run carries the last run's
-o over by --merge instead, written every --state-every by --every: what that loses shows
as a difference.

The survey's VmRSS and the state file's size are sampled every --sample-every seconds, and
VmHWM at the end of each run; memory is flat when no simulated day after the second peaks
higher than the second day by more than --rss-slack MiB (the first fills the tables).

Usage: soak.py RANGECONV SBS_LOG_GEN [--days N] [--aircraft N] [--restart-every HOURS] ...
Prints the figures and PASS/FAIL lines; exit status 1 when anything failed.
"""

import argparse
import collections
import concurrent.futures
import datetime
import difflib
import math
import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

LAT, LON = "51.47", "-0.4543"
FIXED_TIME = "2027-01-01T00:00:00"
HOUR_MS = 3_600_000
DAY_MS = 24 * HOUR_MS

# The journal's first line: what the state held, or that there was none.
START_LINE = re.compile(r"state read from .*?: ([\d,]+) points?, ([\d,]+) lines?|no state at ")
STATE_WRITTEN = re.compile(r"state written to ")
CLOSED = re.compile(r"lost: the server closed it")
LINES_NOTE = re.compile(rb"^\{ Lines (\d+)", re.M)
SBS_DATE = re.compile(rb"^(\d{4})/(\d\d)/(\d\d)$")
SBS_TIME = re.compile(rb"^(\d\d):(\d\d):(\d\d)(?:\.(\d{1,3}))?$")


def fail(message):
    raise SystemExit(f"soak: {message}")


def iso(ms):
    return datetime.datetime.fromtimestamp(ms / 1000, datetime.timezone.utc).strftime(
        "%Y-%m-%dT%H:%M:%S")


def line_time_ms(line):
    """The generated (or else logged) time of an SBS line, or None."""
    fields = line.split(b",")
    for d, t in ((6, 7), (8, 9)):
        if len(fields) > t:
            dm, tm = SBS_DATE.match(fields[d]), SBS_TIME.match(fields[t])
            if dm and tm:
                day = datetime.datetime(int(dm[1]), int(dm[2]), int(dm[3]),
                                        tzinfo=datetime.timezone.utc)
                ms = int(tm[4].ljust(3, b"0")) if tm[4] else 0
                return (int(day.timestamp()) * 1000 + int(tm[1]) * HOUR_MS +
                        int(tm[2]) * 60_000 + int(tm[3]) * 1000 + ms)
    return None


def last_time_ms(data):
    """The latest time among a piece's last lines (a malformed one may end it)."""
    tail = data[-16384:].split(b"\n")
    times = [t for t in (line_time_ms(line.rstrip(b"\r")) for line in tail[-60:]) if t]
    if not times:
        fail("no time in the last lines of a generated piece")
    return max(times)


def line_offset(data, n):
    """The byte offset where line n (from 0) of data begins; len(data) for the line count."""
    if n <= 0:
        return 0
    block, start = 1 << 20, 0
    while True:
        count = data.count(b"\n", start, start + block)
        if count >= n or start + block >= len(data):
            break
        n -= count
        start += block
    pos = start - 1
    for _ in range(n):
        pos = data.find(b"\n", pos + 1)
        if pos < 0:
            return len(data)
    return pos + 1


class Piece:
    def __init__(self, index, start_ms, aircraft, lines, seed):
        self.index, self.start_ms, self.aircraft, self.lines, self.seed = (
            index, start_ms, aircraft, lines, seed)
        self.first_line = 0  # its first line's number in the whole stream
        self.end_ms = start_ms

    def command(self, generator):
        return [generator, "--lat", LAT, "--lon", LON, "--start", iso(self.start_ms),
                "--aircraft", str(self.aircraft), "--lines", str(self.lines), "--seed",
                str(self.seed), "-o", "-"]

    def generate(self, generator):
        data = subprocess.run(self.command(generator), check=True,
                              stdout=subprocess.PIPE).stdout
        written = data.count(b"\n")
        if written != self.lines:
            fail(f"the generator wrote {written} lines, not {self.lines}")
        return data


def sky_at(args, ms):
    """Aircraft in the sky at a time of day: the peak at 16:00 UTC, the trough at 04:00."""
    hour = (ms % DAY_MS) / HOUR_MS
    day = 0.5 - 0.5 * math.cos(2 * math.pi * (hour - 4) / 24)
    return max(1, round(args.aircraft * (args.night + (1 - args.night) * day)))


class Producer(threading.Thread):
    """Generates the pieces one after the other, a few ahead of the feeder."""

    def __init__(self, args, start_ms):
        super().__init__(daemon=True)
        self.args, self.start_ms = args, start_ms
        self.end_ms = start_ms + round(args.days * DAY_MS)
        self.pieces = []
        self.out = queue.Queue(maxsize=2)
        self.error = None

    def run(self):
        try:
            rate = 1500.0  # lines per aircraft and hour, measured again on every piece
            at, first_line = self.start_ms, 0
            while at < self.end_ms:
                hours = min(self.args.piece_hours, (self.end_ms - at) / HOUR_MS)
                aircraft = sky_at(self.args, at)
                piece = Piece(len(self.pieces), at, aircraft,
                              max(1000, round(rate * aircraft * hours)),
                              self.args.seed * 100_003 + len(self.pieces))
                data = piece.generate(self.args.log_gen)
                piece.first_line = first_line
                piece.end_ms = max(last_time_ms(data), at + 1)
                span = (piece.end_ms - at) / HOUR_MS
                rate = 0.5 * rate + 0.5 * piece.lines / (aircraft * max(span, 1e-3))
                first_line += piece.lines
                at = (piece.end_ms // 1000 + 1) * 1000
                self.pieces.append(piece)
                self.out.put((piece, data))
        except BaseException as e:  # said by the feeder
            self.error = e
        self.out.put(None)


def read_status(pid, keys=("VmRSS", "VmHWM")):
    found = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                name, _, value = line.partition(":")
                if name in keys:
                    found[name] = int(value.split()[0])
    except OSError:
        pass
    return found


class Run:
    """One survey process from start to stop, and what it said."""

    def __init__(self, index, command, first_line):
        self.index, self.command, self.first_line = index, command, first_line
        self.sent = 0  # lines sent on its connection
        self.counted = None  # lines that reached its last state (or -o) write
        self.ended_by = None
        self.hwm_kb = None
        self.journal = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self.read_journal, daemon=True)
        self.reader.start()

    def read_journal(self):
        for raw in self.process.stderr:
            with self.lock:
                self.journal.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def lines(self):
        with self.lock:
            return list(self.journal)

    def wait_for(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in self.lines():
                found = pattern.search(line)
                if found:
                    return found
            if self.process.poll() is not None and not self.reader.is_alive():
                break
            time.sleep(0.01)
        return None

    def stop(self, sig, timeout=300):
        self.hwm_kb = read_status(self.process.pid).get("VmHWM")
        self.ended_by = signal.Signals(sig).name
        self.process.send_signal(sig)
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            fail(f"run {self.index} did not end within {timeout} s of {self.ended_by}")
        self.reader.join(timeout=10)
        expected = {signal.SIGTERM: 0, signal.SIGKILL: -signal.SIGKILL}[sig]
        if self.process.returncode != expected:
            fail(f"run {self.index} ended with status {self.process.returncode} after "
                 f"{self.ended_by}:\n" + "\n".join(self.lines()[-20:]))


class Sampler(threading.Thread):
    """The survey's VmRSS and the state file's size, every period."""

    def __init__(self, period, state_path):
        super().__init__(daemon=True)
        self.period, self.state_path = period, state_path
        self.pid, self.sim_ms = None, 0
        self.samples = []  # (simulated ms, VmRSS kB or None, state bytes or None)
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.wait(self.period):
            pid = self.pid
            rss = read_status(pid).get("VmRSS") if pid else None
            size = None
            if self.state_path:
                try:
                    size = os.path.getsize(self.state_path)
                except OSError:
                    pass
            self.samples.append((self.sim_ms, rss, size))


def survey_options(rangeconv):
    text = subprocess.run([rangeconv, "--help"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT).stdout.decode("utf-8", "replace")
    return "--state" in text


class Soak:
    def __init__(self, args):
        self.args = args
        self.work = args.work or tempfile.mkdtemp(prefix="rangeconv-soak-")
        os.makedirs(self.work, exist_ok=True)
        # A folder used before: what an earlier soak left would pass for this one's.
        for name in os.listdir(self.work):
            if re.fullmatch(r"(carry-\d+\.out|survey\.state|coverage\.out|offline\.out)", name):
                os.remove(os.path.join(self.work, name))
        self.state_path = os.path.join(self.work, "survey.state") if args.carry == "state" else None
        self.output = os.path.join(self.work, "coverage.out")
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(60)
        self.port = self.listener.getsockname()[1]
        self.runs = []
        self.conn = None
        self.results = []  # (ok, text)
        self.sampler = Sampler(args.sample_every, self.state_path)
        self.hup_checks = []
        self.paced_lines, self.paced_from = 0.0, time.monotonic()

    def check(self, ok, text):
        self.results.append((ok, text))

    # --- the live side -------------------------------------------------------------------

    def carry_path(self, index):
        return os.path.join(self.work, f"carry-{index}.out")

    def start_run(self, first_line):
        index = len(self.runs)
        command = [self.args.rangeconv, "survey", "--connect", f"127.0.0.1:{self.port}",
                   "--lat", LAT, "--lon", LON, "--time", FIXED_TIME]
        if self.state_path:
            # -o only at the end and on SIGHUP, so that a SIGHUP's write can be seen.
            command += ["--state", self.state_path, "--state-every", self.args.state_every,
                        "-o", self.output]
        else:
            command += ["--every", self.args.state_every, "-o", self.carry_path(index)]
            earlier = [i for i in range(index) if os.path.exists(self.carry_path(i))]
            if earlier:
                command += ["--merge", self.carry_path(earlier[-1])]
        run = Run(index, command, first_line)
        run.started = time.monotonic()
        self.runs.append(run)
        try:
            self.conn, _ = self.listener.accept()
        except socket.timeout:
            run.process.kill()
            run.process.wait()
            fail(f"run {index} did not connect within 60 s:\n" + "\n".join(run.lines()))
        self.sampler.pid = run.process.pid
        if self.state_path:
            found = run.wait_for(START_LINE, 30)
            if not found:
                fail(f"run {index} said no first line:\n" + "\n".join(run.lines()))
            if index == 0:
                if found[1] is not None:
                    fail("the first run did not start empty:\n" + "\n".join(run.lines()))
                run.state_lines = 0
            else:
                if found[1] is None:
                    fail(f"run {index} found no state:\n" + "\n".join(run.lines()))
                run.state_lines = int(found[2].replace(",", ""))
                previous = self.runs[index - 1]
                previous.counted = run.state_lines - previous.state_lines
        return run

    def end_run(self, run, sig):
        run.stop(sig)
        run.wall_s = time.monotonic() - run.started
        if self.args.verbose:
            print(f"run {run.index}: {' '.join(run.command)}\n  {run.wall_s:.2f} s, "
                  f"{run.sent:,} lines sent, ended by {run.ended_by}; its journal:")
            for line in run.lines():
                print(f"  | {line}")
        self.sampler.pid = None
        self.conn.close()
        self.conn = None
        if not self.state_path:
            path = self.carry_path(run.index)
            run.counted = 0
            if os.path.exists(path):
                with open(path, "rb") as f:
                    found = LINES_NOTE.search(f.read(4096))
                run.counted = int(found[1]) if found else 0

    def send(self, run, piece, data, begin, end):
        """Sends lines begin..end of a piece, updating the simulated time as it goes."""
        a, b = line_offset(data, begin), line_offset(data, end)
        rate = self.args.max_rate
        step = 1 << 20 if not rate else 1 << 16
        span = piece.end_ms - piece.start_ms
        try:
            while a < b:
                n = min(step, b - a)
                self.conn.sendall(memoryview(data)[a:a + n])
                a += n
                self.sampler.sim_ms = piece.start_ms + span * a // max(1, len(data))
                if rate:
                    self.paced_lines += n * piece.lines / max(1, len(data))
                    ahead = self.paced_lines / rate - (time.monotonic() - self.paced_from)
                    if ahead > 0:
                        time.sleep(ahead)
        except OSError as e:
            fail(f"run {run.index} stopped reading ({e}); its journal:\n" +
                 "\n".join(run.lines()[-20:]))
        run.sent += end - begin

    def hup(self, run):
        before = os.stat(self.output).st_mtime_ns if os.path.exists(self.output) else None
        self.hup_checks.append((run, before, len(run.lines())))
        run.process.send_signal(signal.SIGHUP)

    def settle_hups(self):
        """Each SIGHUP wrote -o and the state within 10 s, and the survey went on."""
        for run, before, said in self.hup_checks:
            deadline = time.monotonic() + 10
            written = state = False
            while time.monotonic() < deadline and not (written and state):
                written = (os.path.exists(self.output) and
                           os.stat(self.output).st_mtime_ns != before)
                state = any(STATE_WRITTEN.search(line) for line in run.lines()[said:])
                time.sleep(0.02)
            alive = run.process.poll() is None
            self.check(written and state and alive,
                       f"SIGHUP to run {run.index}: -o {'written' if written else 'NOT written'}, "
                       f"state {'written' if state else 'NOT written'}, survey "
                       f"{'went on' if alive else 'ENDED'}")
        self.hup_checks = []

    def schedule(self, start_ms, end_ms):
        """(simulated ms, signal) of the restarts and the SIGHUPs."""
        events = []
        every = self.args.restart_every * HOUR_MS
        count = 0
        at = start_ms + every
        while every > 0 and at < end_ms - HOUR_MS / 4:
            count += 1
            kill = self.args.kill_every and count % self.args.kill_every == 0
            events.append((at, signal.SIGKILL if kill else signal.SIGTERM))
            at += every
        if self.state_path and self.args.hups:
            gap = (end_ms - start_ms) / (self.args.hups + 1)
            for k in range(self.args.hups):
                events.append((round(start_ms + gap * (k + 1) + every / 3), signal.SIGHUP))
        return sorted((t, s) for t, s in events if t < end_ms)

    def feed(self):
        args = self.args
        start_ms = int(datetime.datetime.fromisoformat(args.start).replace(
            tzinfo=datetime.timezone.utc).timestamp() * 1000)
        producer = Producer(args, start_ms)
        events = collections.deque(self.schedule(start_ms, producer.end_ms))
        producer.start()
        self.sampler.sim_ms = start_ms
        self.sampler.start()
        started = self.paced_from = time.monotonic()
        run = self.start_run(0)
        sent = 0
        while True:
            item = producer.out.get()
            if item is None:
                break
            piece, data = item
            done = 0
            while events and events[0][0] <= piece.end_ms:
                at, sig = events.popleft()
                share = (at - piece.start_ms) / max(1, piece.end_ms - piece.start_ms)
                cut = min(piece.lines, max(done, round(share * piece.lines)))
                self.send(run, piece, data, done, cut)
                sent += cut - done
                done = cut
                if sig == signal.SIGHUP:
                    self.hup(run)
                    continue
                self.settle_hups()
                self.end_run(run, sig)
                run = self.start_run(piece.first_line + done)
            self.send(run, piece, data, done, piece.lines)
            sent += piece.lines - done
        if producer.error:
            fail(f"generating the lines failed: {producer.error}")
        self.settle_hups()
        # The last run reads every line before it is stopped: the end of the stream says when.
        self.conn.shutdown(socket.SHUT_WR)
        if not run.wait_for(CLOSED, 300):
            fail(f"run {run.index} did not read to the end of the stream:\n" +
                 "\n".join(run.lines()[-20:]))
        self.end_run(run, signal.SIGTERM)
        self.wall_s = time.monotonic() - started
        self.sampler.stopping.set()
        self.sampler.join()
        self.producer, self.start_ms, self.sent = producer, start_ms, sent
        final = self.output if self.state_path else self.carry_path(run.index)
        with open(final, "rb") as f:
            self.final_doc = f.read()
        found = LINES_NOTE.search(self.final_doc)
        if self.state_path:
            run.counted = (int(found[1]) if found else 0) - run.state_lines

    # --- the offline side ----------------------------------------------------------------

    def reference(self):
        """The offline survey of exactly the lines each run counted, in order."""
        segments = collections.deque((r.first_line, r.first_line + r.counted)
                                     for r in self.runs if r.counted)
        path = os.path.join(self.work, "offline.out")
        command = [self.args.rangeconv, "survey", "-", "--lat", LAT, "--lon", LON, "--time",
                   FIXED_TIME, "-o", path]
        offline = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        journal = []
        reader = threading.Thread(target=lambda: journal.extend(offline.stderr), daemon=True)
        reader.start()
        started = time.monotonic()
        pieces = self.producer.pieces
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            ahead = collections.deque()
            i = 0
            while segments:
                while i < len(pieces) and len(ahead) < 4:
                    if pieces[i].first_line + pieces[i].lines > segments[0][0]:
                        ahead.append((pieces[i], pool.submit(pieces[i].generate,
                                                             self.args.log_gen)))
                    i += 1
                if not ahead:
                    break
                piece, future = ahead.popleft()
                data = future.result()
                lo, hi = piece.first_line, piece.first_line + piece.lines
                while segments and segments[0][0] < hi:
                    a, b = segments[0]
                    offline.stdin.write(memoryview(data)[
                        line_offset(data, max(a, lo) - lo):line_offset(data, min(b, hi) - lo)])
                    if b > hi:
                        break
                    segments.popleft()
        offline.stdin.close()
        offline.wait()
        reader.join()
        self.offline_s = time.monotonic() - started
        if offline.returncode != 0:
            fail("the offline survey failed:\n" + b"".join(journal).decode("utf-8", "replace"))
        with open(path, "rb") as f:
            return f.read()

    # --- the figures ---------------------------------------------------------------------

    def compare(self, offline):
        live_doc = self.final_doc.replace(f"{{ Live 127.0.0.1:{self.port} }}".encode(),
                                          b"{ Input }", 1)
        offline_doc = offline.replace(b"{ Log standard input }", b"{ Input }", 1)
        same = live_doc == offline_doc
        self.check(same, "final document equals the offline survey of the counted lines "
                   f"({len(self.final_doc):,} bytes)")
        if same:
            return
        a, b = live_doc.split(b"\r\n"), offline_doc.split(b"\r\n")
        diff = list(difflib.unified_diff([x.decode("cp1252") for x in b],
                                         [x.decode("cp1252") for x in a], "offline", "live",
                                         n=0, lineterm=""))
        for line in diff[:40]:
            print(f"  {line}")
        if len(diff) > 40:
            print(f"  ... {len(diff) - 40} more lines of difference")
        records = lambda lines: [l for l in lines if l.startswith(b"{ trk=")]
        ra, rb = records(a), records(b)
        differ = sum(x != y for x, y in zip(ra, rb)) + abs(len(ra) - len(rb))
        print(f"  of the table: {differ} of {max(len(ra), len(rb))} buckets differ")

    def memory(self):
        days = collections.OrderedDict()
        last_day = max(0, math.ceil(self.args.days) - 1)
        for sim_ms, rss, size in self.sampler.samples:
            if rss is None and size is None:
                continue
            # The last piece may end a few seconds past the end: its day is the last one.
            day = min(last_day, int((sim_ms - self.start_ms) // DAY_MS))
            peak, last_size = days.get(day, (0, None))
            days[day] = (max(peak, rss or 0), size if size is not None else last_size)
        print("simulated day  max VmRSS MiB  state file KiB (last sample)")
        for day, (peak, size) in days.items():
            state = f"{size / 1024:14.1f}" if size is not None else f"{'-':>14}"
            print(f"{day + 1:>14}  {peak / 1024:13.1f}  {state}")
        hwm = [r.hwm_kb for r in self.runs if r.hwm_kb]
        if hwm:
            print(f"VmHWM per run MiB: {' '.join(f'{h / 1024:.1f}' for h in hwm)}")
        later = [(day, peak) for day, (peak, _) in days.items() if day >= 1 and peak]
        if len(later) < 2:
            print("memory: not judged (fewer than two simulated days after the first sampled)")
            return
        n = len(later)
        mean_day = sum(d for d, _ in later) / n
        mean_peak = sum(p for _, p in later) / n
        slope = (sum((d - mean_day) * (p - mean_peak) for d, p in later) /
                 sum((d - mean_day) ** 2 for d, _ in later))
        print(f"memory: the daily peaks from day 2 on grow by {slope / 1024:+.2f} MiB a "
              "simulated day (least squares)")
        first = later[0][1]
        worst = max(p for _, p in later[1:])
        self.check(worst <= first + self.args.rss_slack * 1024,
                   f"memory flat: the peak of days 3 on ({worst / 1024:.1f} MiB) within "
                   f"{self.args.rss_slack:g} MiB of day 2's ({first / 1024:.1f} MiB)")

    def report(self):
        args = self.args
        print(f"soak: {args.days:g} simulated days from {args.start} UTC, up to {args.aircraft} "
              f"aircraft ({args.night:g} of that at night), {len(self.producer.pieces)} pieces, "
              f"carry-over by {'--state' if self.state_path else '--merge of the last -o'}")
        counted = sum(r.counted or 0 for r in self.runs)
        print(f"lines: {self.sent:,} sent, {counted:,} counted, {self.sent - counted:,} lost at "
              f"restarts; live {self.wall_s:.1f} s ({self.sent / self.wall_s:,.0f} lines/s), "
              f"offline survey of the counted lines {self.offline_s:.1f} s")
        print("run  ended by  lines sent   counted     VmHWM MiB")
        for r in self.runs:
            hwm = f"{r.hwm_kb / 1024:9.1f}" if r.hwm_kb else f"{'-':>9}"
            print(f"{r.index:>3}  {r.ended_by:<8}  {r.sent:>11,}  {r.counted or 0:>11,}  {hwm}")
        self.memory()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("rangeconv")
    parser.add_argument("log_gen")
    parser.add_argument("--days", type=float, default=7)
    parser.add_argument("--aircraft", type=int, default=300, help="in the sky at the peak")
    parser.add_argument("--night", type=float, default=0.2, help="the trough, a share of the peak")
    parser.add_argument("--start", default="2024-06-01T00:00:00")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--piece-hours", type=float, default=1)
    parser.add_argument("--restart-every", type=float, default=12,
                        help="simulated hours between restarts; 0 for none")
    parser.add_argument("--restarts", type=int,
                        help="this many restarts, evenly spread (in place of --restart-every)")
    parser.add_argument("--kill-every", type=int, default=4,
                        help="every Nth restart by SIGKILL; 0 for none")
    parser.add_argument("--hups", type=int, default=3)
    parser.add_argument("--max-rate", type=float, default=0,
                        help="lines a second at most (default: as fast as the survey reads)")
    parser.add_argument("--state-every", default="2s")
    parser.add_argument("--carry", choices=("state", "merge"),
                        help="default: state when the survey has --state")
    # A simulated day passes in a few seconds: a sample a second would miss most peaks.
    parser.add_argument("--sample-every", type=float, default=0.1, help="seconds")
    parser.add_argument("--rss-slack", type=float, default=4, help="MiB")
    parser.add_argument("--work", help="a folder for the state and documents (default: temporary)")
    parser.add_argument("--verbose", action="store_true", help="each run's journal")
    parser.add_argument("--keep", action="store_true", help="keep the folder")
    args, rest = parser.parse_known_args()
    for arg in rest:  # bench/run.sh passes every benchmark its arguments
        if not arg.startswith("--benchmark_"):
            parser.error(f"unknown argument {arg}")
    # A hangup ignored here (nohup) would be ignored by every survey started, and its SIGHUPs
    # lost; a handler of our own is reset for them by exec, and keeps the soak going.
    signal.signal(signal.SIGHUP, lambda *_: None)
    # Stopped, the soak stops its survey too, which would otherwise retry for ever.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("soak: stopped"))
    if args.restarts is not None:
        args.restart_every = args.days * 24 / (args.restarts + 1) if args.restarts else 0
    if args.carry is None:
        args.carry = "state" if survey_options(args.rangeconv) else "merge"
    soak = Soak(args)
    try:
        soak.feed()
        offline = soak.reference()
        soak.report()
        soak.compare(offline)
    finally:
        for run in soak.runs:
            if run.process.poll() is None:
                run.process.kill()
                run.process.wait()
        if not args.keep and not args.work:
            shutil.rmtree(soak.work, ignore_errors=True)
    for ok, text in soak.results:
        print(f"{'PASS' if ok else 'FAIL'}: {text}")
    if args.keep or args.work:
        print(f"the state and documents are in {soak.work}")
    sys.exit(0 if all(ok for ok, _ in soak.results) else 1)


if __name__ == "__main__":
    main()
