"""Headless Chromium driven over its DevTools protocol (Debian's chromium and python3-websocket).

One Browser is one chromium process with its own profile folder; its first tab is a Page. A
Page sends protocol commands and keeps the events that arrive meanwhile, so the page's console
lines and uncaught errors can be shown when a test fails.
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket

CHROMIUM = os.environ.get("FINGERFIRE_CHROMIUM", "/usr/bin/chromium")

# A portrait phone-sized viewport at the device pixel ratio of most phones.
VIEWPORT = {"width": 360, "height": 640, "deviceScaleFactor": 2}


class BrowserError(RuntimeError):
    pass


class Browser:
    """A headless chromium. Give `profile` to keep the profile (storage) across two browsers."""

    def __init__(self, profile=None, cores=None):
        self._own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="fingerfire-chromium-")
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)
        command = [
            CHROMIUM,
            "--headless=new",
            # Root has no sandbox here; the software renderer gives WebGL2 without a GPU.
            "--no-sandbox",
            "--remote-debugging-port=0",
            "--user-data-dir=" + self.profile,
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-extensions",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--mute-audio",
            # A test's tab is never hidden or idle: its frames must not be throttled.
            "--disable-background-timer-throttling",
            "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
            "--window-size=%d,%d" % (VIEWPORT["width"], VIEWPORT["height"]),
            "about:blank",
        ]
        if cores:
            command = ["taskset", "-c", cores] + command
        self._log = tempfile.TemporaryFile()
        self._process = subprocess.Popen(command, stdout=self._log, stderr=self._log,
                                         stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not _has_two_lines(port_file):
            if self._process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise BrowserError("chromium did not start:\n" + self.log_text())
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.readline())
            self._browser_path = f.readline().strip()

    def page(self):
        """The first tab, as a Page."""
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port, timeout=10) as r:
            targets = json.load(r)
        for target in targets:
            if target.get("type") == "page":
                return Page(target["webSocketDebuggerUrl"])
        raise BrowserError("chromium has no tab")

    def log_text(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")[-4000:]

    def close(self):
        """Closes the browser as a user would, so its profile's storage is written out."""
        if self._process.poll() is None:
            try:
                ws = websocket.create_connection(
                    "ws://127.0.0.1:%d%s" % (self.port, self._browser_path), timeout=10,
                    suppress_origin=True)
                try:
                    ws.send(json.dumps({"id": 1, "method": "Browser.close"}))
                    self._process.wait(timeout=20)
                finally:
                    ws.close()
            except (OSError, AttributeError, websocket.WebSocketException,
                    subprocess.TimeoutExpired):
                self._process.kill()
                self._process.wait()
        self._log.close()
        if self._own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _has_two_lines(path):
    try:
        with open(path) as f:
            return len(f.read().splitlines()) >= 2
    except OSError:
        return False


class Page:
    def __init__(self, ws_url):
        self._ws = websocket.create_connection(ws_url, timeout=60, suppress_origin=True)
        self._next_id = 0
        self.console = []  # "level: text" lines and uncaught errors, in order
        self.responses = []  # (url, HTTP status) of every response the page received
        self.send("Runtime.enable")
        self.send("Network.enable")
        self.send("Page.enable")
        self.send("Emulation.setDeviceMetricsOverride", mobile=True, **VIEWPORT)
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def send(self, method, **params):
        """Sends one command and returns its result; a protocol error raises BrowserError."""
        self._next_id += 1
        wanted = self._next_id
        self._ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            message = json.loads(self._ws.recv())
            if message.get("id") == wanted:
                if "error" in message:
                    raise BrowserError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._keep_event(message)

    def _keep_event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append("%s: %s" % (params["type"], text))
        elif method == "Network.responseReceived":
            self.responses.append((params["response"]["url"], params["response"]["status"]))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            self.console.append("uncaught: %s" % text)

    def evaluate(self, expression, await_promise=False):
        """The value of a JavaScript expression (JSON-able); a thrown error raises BrowserError."""
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise BrowserError("%s: %s" % (
                expression, details.get("exception", {}).get("description") or details["text"]))
        return result["result"].get("value")

    def navigate(self, url):
        self.send("Page.navigate", url=url)

    def reload(self):
        self.send("Page.reload", ignoreCache=True)

    def wait_for(self, check, timeout, what):
        """Polls check() until it gives a true value, which it returns; after `timeout` seconds
        raises BrowserError naming `what` and the last value seen."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            try:
                last = check()
            except BrowserError as error:
                last = error
            if last and not isinstance(last, BrowserError):
                return last
            if time.monotonic() > deadline:
                raise BrowserError("timed out after %g s waiting for %s (last: %s)" %
                                   (timeout, what, last))
            time.sleep(0.1)

    def screenshot(self):
        """The page as PNG bytes."""
        return base64.b64decode(self.send("Page.captureScreenshot", format="png")["data"])

    def touch(self, kind, points):
        """One touch event: kind is "touchStart", "touchMove" or "touchEnd"; points are (x, y) in
        CSS pixels (none for touchEnd)."""
        self.send("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": 0} for x, y in points])

    def close(self):
        self._ws.close()
