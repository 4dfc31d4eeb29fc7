#!/usr/bin/env python3
"""Serves web/ with one fixed snapshot as api/coverage.json (and its one event), for the
page's reading of every field of the JSON, nulls and figures a survey seldom makes included.

usage: snapshot_server.py SNAPSHOT.json; prints "rangeconv: the page is at URL" on standard
error, as the survey does, and serves on a free 127.0.0.1 port until ended.
"""

import http.server
import json
import os
import sys
import time

WEB = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".json": "application/json",
         ".png": "image/png", ".svg": "image/svg+xml", ".txt": "text/plain; charset=utf-8"}


def handler_for(snapshot):
    version = json.loads(snapshot)["version"]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def head(self, status, kind, length=None):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            if length is not None:
                self.send_header("Content-Length", str(length))
            self.send_header("Cache-Control", "no-store")
            # As strict as the program's own server.
            self.send_header("Content-Security-Policy", "default-src 'self'; img-src 'self'; "
                             "object-src 'none'; base-uri 'none'")
            self.end_headers()

        def do_GET(self):
            path = self.path.split("?")[0]
            if path == "/api/coverage.json":
                self.head(200, "application/json", len(snapshot))
                self.wfile.write(snapshot)
                return
            if path == "/api/events":
                self.head(200, "text/event-stream")
                event = json.dumps({"version": version, "state": "following"})
                try:
                    self.wfile.write(f"id: {version}\nevent: coverage\ndata: {event}\n\n".encode())
                    while True:
                        self.wfile.flush()
                        time.sleep(1)
                        self.wfile.write(b": keep-alive\n\n")
                except OSError:
                    return
            name = "index.html" if path in ("/", "/index.html") else path.lstrip("/")
            full = os.path.realpath(os.path.join(WEB, name))
            if not full.startswith(WEB + os.sep) or not os.path.isfile(full):
                body = b"not found"
                self.head(404, "text/plain", len(body))
                self.wfile.write(body)
                return
            with open(full, "rb") as f:
                body = f.read()
            self.head(200, TYPES.get(os.path.splitext(full)[1], "application/octet-stream"),
                      len(body))
            self.wfile.write(body)

    return Handler


def main():
    with open(sys.argv[1], "rb") as f:
        snapshot = f.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(snapshot))
    server.daemon_threads = True
    print(f"rangeconv: the page is at http://127.0.0.1:{server.server_port}/", file=sys.stderr,
          flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
