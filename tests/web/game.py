"""The game's page in headless Chromium, read through the page's test hook.

The hook is `window.fingerfireState()`: the game's state document (app/PageState.h) as an
object. The tests read from it:

  state           "loading", then "start" (the start panel waits for a touch), "playing",
                  "won" or "lost"
  startPanel      whether the start panel shows
  level           the stored level number the player is on, from 1
  money           the player's stored money
  handX           the hand's x in the world (the track's sides are at -3 and 3)
  quality         the quality level drawn: 0 Low, 1 Mid, 2 High (the adaptive tiers step it down)
  levelName       the name of the level placed ("level_01")
  settingsOrigin  where the remote settings in use came from: "Default", "Cached" or "Remote"

The page's query: `autoplay=1` (the autopilot steers and starts each level), `level=N`, and
`remoteConfig=URL` / `analyticsUrl=URL` for the remote settings and analytics servers.
"""

import os
import urllib.parse

from browser import Browser, BrowserError
from servers import PageServer

# Loading downloads and compiles the wasm and unpacks the content on a software renderer.
LOAD_SECONDS = 90


class GameCrashed(Exception):
    pass


class GamePage:
    """A page server for the built page folder `root`, a browser, and its tab on the page
    `page` (a file under root). A browser's storage belongs to the page's origin: the same
    `profile` and `port` (0: any free one) give a later GamePage the storage of an earlier one.
    `cores` pins the browser to those cores (a taskset list)."""

    def __init__(self, root, page, profile=None, port=0, cores=None):
        self.root = root
        self.page_file = page
        self.server = PageServer(root, port)
        try:
            self.browser = Browser(profile=profile, cores=cores)
            self.tab = self.browser.page()
        except Exception:
            self.server.close()
            raise

    def url(self, **query):
        text = urllib.parse.urlencode(query)
        return self.server.url("/" + self.page_file) + ("?" + text if text else "")

    def open(self, **query):
        """Loads the page with `query` and waits until the game is ready; returns its state."""
        self.tab.navigate(self.url(**query))
        return self.wait_ready()

    def reload(self):
        self.tab.reload()
        return self.wait_ready()

    def wait_ready(self):
        # A reload keeps the old page's state until the new document replaces it.
        self.tab.wait_for(lambda: self.tab.evaluate("document.readyState") == "complete",
                          LOAD_SECONDS, "the page to load")
        return self.wait(lambda s: s.get("state", "loading") != "loading", LOAD_SECONDS,
                         "the game to be ready")

    def state(self):
        """The hook's state; BrowserError until the page defines the hook."""
        state = self.tab.evaluate("window.fingerfireState()")
        if not isinstance(state, dict):
            raise BrowserError("the test hook gave %r, not an object" % (state,))
        return state

    def wait(self, condition, timeout, what):
        """Waits until condition(state) is true; returns that state."""
        last = {}

        def check():
            # A page that has thrown never comes back: no use waiting out the timeout.
            crashed = [line for line in self.tab.console if line.startswith("uncaught")]
            if crashed:
                raise GameCrashed(crashed[0])
            last["state"] = self.state()
            return last["state"] if condition(last["state"]) else None

        try:
            return self.tab.wait_for(check, timeout, what)
        except (BrowserError, GameCrashed) as error:
            raise BrowserError("%s\npage console:\n%s" % (error, self.console_text())) from None

    def console_text(self):
        return "\n".join(self.tab.console[-40:]) or "(nothing)"

    def close(self):
        try:
            self.tab.close()
        finally:
            try:
                self.browser.close()
            finally:
                self.server.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def page_arguments(parser):
    """Adds the options naming the built page to an argparse parser."""
    parser.add_argument("--root", required=True, help="the folder served (the built page's)")
    parser.add_argument("--page", required=True, help="the page's file under it")
    return parser


def check_page_exists(root, page):
    path = os.path.join(root, page)
    if not os.path.isfile(path):
        raise SystemExit("no page at %s: build the web preset first" % path)
