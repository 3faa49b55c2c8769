"""The built page in headless Chromium, served from loopback servers.

  /usr/bin/python3 tests/web/web_tests.py --root DIR --page FILE [--shots DIR] [unittest names]

Each test starts its own page server, browser (with a fresh profile) and, where it needs one, a
remote settings server, so tests run in parallel.
"""

import argparse
import gzip
import io
import json
import math
import os
import shutil
import sys
import tempfile
import time
import unittest
import urllib.parse

from PIL import Image, ImageStat

import game
from servers import RemoteServer

ARGS = None

# The whole download, gzipped at level 9.
DOWNLOAD_BUDGET_BYTES = 4 * 1000 * 1000
# The most pixels the page draws: the desktop window's 540x960 (engine/window/DrawingBuffer.h).
PIXEL_BUDGET = 540 * 960
# One autopiloted level in real time, with a software renderer sharing the machine.
WIN_SECONDS = 240


def open_game(**query):
    page = game.GamePage(ARGS.root, ARGS.page)
    try:
        return page, page.open(**query)
    except Exception:
        page.close()
        raise


class StartPanelTest(unittest.TestCase):
    def test_canvas_fills_the_screen_and_shows_the_start_panel(self):
        page, state = open_game()
        with page:
            state = page.wait(lambda s: s.get("startPanel"), 30, "the start panel")
            self.assertEqual(state["state"], "start")
            self.assertEqual(state["level"], 1)
            # The canvas covers the portrait viewport and draws at the device's pixel ratio up
            # to the page's pixel budget (engine/window/DrawingBuffer.h), keeping the aspect.
            canvas = page.tab.evaluate("""(() => {
                const c = document.querySelector('canvas'), r = c.getBoundingClientRect();
                return {left: r.left, top: r.top, width: r.width, height: r.height,
                        pixelWidth: c.width, pixelHeight: c.height, viewWidth: innerWidth,
                        viewHeight: innerHeight, ratio: devicePixelRatio};
            })()""")
            self.assertEqual((canvas["left"], canvas["top"]), (0, 0), canvas)
            self.assertEqual((canvas["width"], canvas["height"]),
                             (canvas["viewWidth"], canvas["viewHeight"]), canvas)
            area = canvas["width"] * canvas["height"]
            if area * canvas["ratio"] ** 2 <= PIXEL_BUDGET:
                wanted = [round(canvas[k] * canvas["ratio"]) for k in ("width", "height")]
            else:
                scale = math.sqrt(PIXEL_BUDGET / area)
                wanted = [math.floor(canvas[k] * scale + 1e-9) for k in ("width", "height")]
            self.assertEqual([canvas["pixelWidth"], canvas["pixelHeight"]], wanted, canvas)

            png = page.tab.screenshot()
            if ARGS.shots:
                os.makedirs(ARGS.shots, exist_ok=True)
                with open(os.path.join(ARGS.shots, "web-start-panel.png"), "wb") as f:
                    f.write(png)
            image = Image.open(io.BytesIO(png)).convert("RGB")
            colours = image.getcolors(maxcolors=image.width * image.height)
            commonest = max(count for count, _ in colours) / (image.width * image.height)
            spread = ImageStat.Stat(image.convert("L")).stddev[0]
            # A blank or one-colour canvas fails all three, the flat loading screen the first; the
            # lit track, hand and panel give thousands of colours (the bare track about 60 %).
            self.assertGreater(len(colours), 1000, "too few colours for a drawn scene")
            self.assertLess(commonest, 0.8, "one colour covers most of the screen")
            self.assertGreater(spread, 12, "the screen is nearly uniform")
            # The game's own error lines reach the console through its standard error.
            self.assertFalse([l for l in page.tab.console if "uncaught" in l or "[error]" in l],
                             page.console_text())


class TouchTest(unittest.TestCase):
    def drag(self, page, x, y, dx, steps=8):
        page.tab.touch("touchStart", [(x, y)])
        for i in range(1, steps + 1):
            time.sleep(0.03)
            page.tab.touch("touchMove", [(x + dx * i / steps, y)])
        time.sleep(0.1)
        page.tab.touch("touchEnd", [])

    def test_first_touch_starts_and_a_drag_steers_the_hand(self):
        page, state = open_game()
        with page:
            page.wait(lambda s: s.get("startPanel"), 30, "the start panel")
            width = page.tab.evaluate("innerWidth")
            y = page.tab.evaluate("innerHeight") * 0.75
            # 9 world units per screen width of drag, whatever the pixel ratio: 2/9 of the width
            # moves the hand 2 units right, 4/9 back 4 units left (inside the rails at +-2.5).
            self.drag(page, width / 2, y, width * 2 / 9)
            right = self.settled(page, lambda s: s["handX"] > 1, "the hand to move right")
            self.assertEqual(right["state"], "playing")
            self.assertFalse(right["startPanel"])
            self.assertAlmostEqual(right["handX"], 2.0, delta=0.25)
            self.drag(page, width / 2, y, -width * 4 / 9)
            left = self.settled(page, lambda s: s["handX"] < 0, "the hand to move left")
            self.assertAlmostEqual(left["handX"], -2.0, delta=0.25)

    def settled(self, page, moved, what):
        page.wait(moved, 5, what)
        time.sleep(0.3)
        return page.state()


class AutoplayTest(unittest.TestCase):
    def test_autoplay_wins_level_1(self):
        page, state = open_game(autoplay="1")
        with page:
            self.assertEqual(state["level"], 1)
            seen = []

            def won_or_lost(s):
                seen.append(s["state"])
                return s["state"] in ("won", "lost") or s["level"] > 1

            end = page.wait(won_or_lost, WIN_SECONDS, "level 1 to end")
            self.assertNotIn("lost", seen, page.console_text())
            self.assertIn("playing", seen)
            self.assertTrue(end["state"] == "won" or end["level"] == 2, end)


class ProgressTest(unittest.TestCase):
    def test_progress_survives_a_reload_and_a_browser_restart(self):
        profile = tempfile.mkdtemp(prefix="fingerfire-profile-")
        self.addCleanup(shutil.rmtree, profile, ignore_errors=True)
        page = game.GamePage(ARGS.root, ARGS.page, profile=profile)
        with page:
            page.open(autoplay="1")
            won = page.wait(lambda s: s["level"] == 2 and s["money"] > 0, WIN_SECONDS,
                            "level 1 to be won with money")
            # Storage is written back to the browser's database after each commit, which takes a
            # moment; the autopilot may earn more money on level 2 meanwhile.
            time.sleep(1.5)
            page.tab.navigate(page.url())
            again = page.wait_ready()
            self.assertEqual(again["level"], 2)
            self.assertGreaterEqual(again["money"], won["money"])
            self.assertEqual(again["state"], "start")
        page = game.GamePage(ARGS.root, ARGS.page, profile=profile, port=page.server.port)
        with page:
            restarted = page.open()
            self.assertEqual((restarted["level"], restarted["money"]),
                             (again["level"], again["money"]))


# The shipped funnel starts at level_01; this one starts at level_03.
REMOTE_FUNNEL = {"levelFunnel": json.dumps({"levelKeys": ["level_03", "level_01", "level_02"]}),
                 "repeatStartLevelIndex": 1}


class RemoteSettingsTest(unittest.TestCase):
    def open_with_remote(self, body, status=200):
        """The page given a remote settings server that answers `status` with `body`."""
        remote = RemoteServer(body, status)
        try:
            page, state = open_game(remoteConfig=remote.url("/settings"))
        except Exception:
            remote.close()
            raise
        return page, remote

    def test_remote_funnel_replaces_the_shipped_one(self):
        page, remote = self.open_with_remote(json.dumps(REMOTE_FUNNEL).encode())
        with remote, page:
            state = page.wait(lambda s: s["settingsOrigin"] == "Remote", 20,
                              "the remote settings")
            self.assertEqual(state["levelName"], "level_03")
            path, body = remote.posted()[0]
            self.assertEqual(urllib.parse.urlparse(path).path, "/settings")
            self.assertIn("userAttributes", json.loads(body))

    def test_bad_payload_keeps_the_defaults(self):
        cases = [("not JSON", b"{\"levelFunnel\": ", 200),
                 ("not an object", b"[1, 2, 3]", 200),
                 ("server error", json.dumps(REMOTE_FUNNEL).encode(), 500)]
        for name, body, status in cases:
            with self.subTest(name):
                page, remote = self.open_with_remote(body, status)
                with remote, page:
                    page.tab.wait_for(remote.posted, 20, "the page to ask for its settings")
                    # The answer is in use by the frame after it arrives; give it a few.
                    time.sleep(1.0)
                    state = page.state()
                    self.assertEqual(state["settingsOrigin"], "Default")
                    self.assertEqual(state["levelName"], "level_01")


class DownloadSizeTest(unittest.TestCase):
    def test_download_is_within_budget(self):
        page, state = open_game()
        with page:
            page.tab.evaluate("1")  # takes in the protocol's events so far
            fetched = list(page.tab.responses)
        origin = page.server.url("/")
        paths = sorted({urllib.parse.urlparse(url).path.lstrip("/")
                        for url, status in fetched if url.startswith(origin) and status == 200})
        sizes = {}
        for path in paths:
            with open(os.path.join(ARGS.root, urllib.parse.unquote(path)), "rb") as f:
                sizes[path] = len(gzip.compress(f.read(), 9))
        report = ", ".join("%s %d KB" % (p, s // 1000) for p, s in sizes.items())
        print("download, gzipped: %d KB (%s)" % (sum(sizes.values()) // 1000, report))
        for kind in (".html", ".js", ".wasm"):
            self.assertTrue(any(p.endswith(kind) for p in paths), "no %s among %s" % (kind, paths))
        self.assertLessEqual(sum(sizes.values()), DOWNLOAD_BUDGET_BYTES, report)


def main():
    global ARGS
    parser = game.page_arguments(argparse.ArgumentParser(description=__doc__))
    parser.add_argument("--shots", help="a folder to save the screenshots in")
    ARGS, rest = parser.parse_known_args()
    game.check_page_exists(ARGS.root, ARGS.page)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
