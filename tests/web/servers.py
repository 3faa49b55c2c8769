"""Loopback HTTP servers for the web build: the page's files, and a remote settings server.

Both listen on 127.0.0.1 in a thread of their own; port 0 takes any free port. Run as a program,
this serves a folder until interrupted (scripts/web.sh uses it).
"""

import argparse
import http.server
import os
import sys
import threading

# Types the browser insists on: WebAssembly compiles while it downloads only as application/wasm.
CONTENT_TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".html": "text/html; charset=utf-8",
    ".css": "text/css",
    ".data": "application/octet-stream",
    ".json": "application/json",
}


class _Quiet:
    def log_message(self, *args):
        pass


class _FileHandler(_Quiet, http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **CONTENT_TYPES}

    def end_headers(self):
        # A rebuilt page must be the one a reload gets.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class _Server:
    def __init__(self, handler, port):
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self._httpd.daemon_threads = True
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class PageServer(_Server):
    """Serves the files under `root`."""

    def __init__(self, root, port=0):
        class Handler(_FileHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=root, **kwargs)

        super().__init__(Handler, port)


class RemoteServer(_Server):
    """Answers every POST with `status` and `body` (bytes) and keeps what was posted, as
    (path, body) pairs in `posts`. It allows any origin: the page comes from another port."""

    def __init__(self, body, status=200, port=0):
        self.posts = []
        self._lock = threading.Lock()
        server = self

        class Handler(_Quiet, http.server.BaseHTTPRequestHandler):
            def _allow_origin(self):
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Methods", "POST, GET, OPTIONS")
                self.send_header("Access-Control-Allow-Headers", "*")

            def do_OPTIONS(self):
                self.send_response(204)
                self._allow_origin()
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                posted = self.rfile.read(length)
                with server._lock:
                    server.posts.append((self.path, posted))
                self.send_response(status)
                self._allow_origin()
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        super().__init__(Handler, port)

    def posted(self):
        with self._lock:
            return list(self.posts)


def main():
    parser = argparse.ArgumentParser(description="Serves a folder on 127.0.0.1.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--page", default="", help="the page's path, for the line printed")
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        sys.exit("no folder %s: build the web preset first" % args.folder)
    try:
        server = PageServer(os.path.abspath(args.folder), args.port)
    except OSError as error:
        sys.exit("cannot serve on 127.0.0.1:%d: %s" % (args.port, error.strerror))
    path = "/" if args.page in ("", "index.html") else "/" + args.page
    print("Serving the game on %s (Ctrl-C stops)" % server.url(path), flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        server.close()


if __name__ == "__main__":
    main()
