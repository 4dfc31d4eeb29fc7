"""sbs-feed, the station tests' decoder port: each connection goes on from the line after the
last one wholly sent before, the record says what each was sent (what arrived, and what was
on its way when the client closed), a line without its end is
never served, and bad options are usage errors. Usage: sbs_feed_test.py SBS_FEED"""

import os
import socket
import subprocess
import sys
import tempfile
import time

FEED = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def start(log, *options):
    record = log + ".record"
    if os.path.exists(record):
        os.remove(record)
    process = subprocess.Popen(
        [FEED, "--log", log, "--listen", "127.0.0.1:0", "--record", record, "--for", "30", *options],
        stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    assert line.startswith("listening on 127.0.0.1:"), line
    return process, int(line.rsplit(":", 1)[1]), record


def receive(port, seconds):
    """What one connection brings in SECONDS, then closed by us."""
    data = b""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as client:
        client.settimeout(0.05)
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            try:
                chunk = client.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                break
            data += chunk
    return data


def stop(process, record):
    process.terminate()
    process.wait(timeout=10)
    with open(record) as f:
        return [tuple(int(w) for w in line.split()[1::2]) for line in f]


with tempfile.TemporaryDirectory() as work:
    log = os.path.join(work, "feed.log")
    lines = [f"MSG,3,1,1,4CA{n:03X},1,2024/06/01,00:00:{n % 60:02d}.000,2024/06/01,00:00:00.000,,3000,,,51.5,-0.4,,,0,0,0,0\r\n"
             for n in range(3000)]
    with open(log, "w", newline="") as f:
        f.writelines(lines)

    # Consecutive connections: each its own stretch of the log, whole lines from where the
    # one before stopped; the record agrees with what arrived.
    process, port, record = start(log, "--rate", "1000")
    got = [receive(port, seconds) for seconds in (0.6, 0.3, 0.5)]
    rows = stop(process, record)
    check([r[0] for r in rows] == [1, 2, 3], f"connections recorded: {rows}")
    expected_first = 0
    for (number, first, sent), data in zip(rows, got):
        text = data.decode()
        whole = text[: text.rfind("\n") + 1].splitlines(keepends=True)
        check(first == expected_first, f"connection {number} starts at line {first}, not {expected_first}")
        check(sent > 0, f"connection {number} was sent nothing")
        # What was on its way when we closed counts as sent: at most a batch or so.
        check(sent - 50 <= len(whole) <= sent, f"connection {number}: {len(whole)} whole lines arrived, {sent} recorded")
        check(whole == lines[first:first + len(whole)], f"connection {number} got other lines than {first}..")
        expected_first = first + sent

    # The end of the log: the connection holds, with nothing more; the next gets nothing.
    short = os.path.join(work, "short.log")
    with open(short, "w", newline="") as f:
        f.writelines(lines[:5])
        f.write("MSG,3,1,1,4CA999,1,2024/06/01")  # cut: never served
    process, port, record = start(short, "--rate", "1000")
    first_data = receive(port, 0.5)
    second_data = receive(port, 0.3)
    rows = stop(process, record)
    check(first_data.decode() == "".join(lines[:5]), f"the short log arrived as {first_data[-60:]!r}")
    check(second_data == b"", f"a connection after the end got {second_data[:60]!r}")
    check(rows == [(1, 0, 5), (2, 5, 0)], f"the short log's record: {rows}")

    # Usage errors.
    cases = [
        ([], "--log FILE is required"),
        (["--log", log, "--rate", "0"], "--rate takes a whole number above 0, not '0'"),
        (["--log", log, "--listen", "127.0.0.1:70000"], "--listen's port is above 65535"),
        (["--log", log, "--listen", "localhost"], "--listen takes ADDR:PORT, not 'localhost'"),
        (["--log", log, "--bogus", "1"], "unknown option '--bogus'"),
    ]
    for arguments, message in cases:
        result = subprocess.run([FEED, *arguments], capture_output=True, text=True, timeout=10)
        check(result.returncode == 2, f"{arguments}: exit {result.returncode}, not 2")
        check(message in result.stderr, f"{arguments}: said {result.stderr.splitlines()[:1]}, not {message!r}")

    missing = subprocess.run([FEED, "--log", os.path.join(work, "none.log")], capture_output=True,
                             text=True, timeout=10)
    check(missing.returncode == 1 and "cannot read" in missing.stderr,
          f"a missing log: exit {missing.returncode}, {missing.stderr.strip()!r}")

print(f"{len(failures)} failed" if failures else "sbs-feed: all checks passed")
sys.exit(1 if failures else 0)
