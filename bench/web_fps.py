"""Level 1's frame rate in headless Chromium while the autopilot plays it.

  /usr/bin/python3 bench/web_fps.py [--cores 6-14] [--seconds 5] [--page FILE]

Plays the built page (default: the one build/web/web-page.txt names) from a fresh profile with
`?autoplay=1`, waits for level 1's game to run, then counts the page's animation frames
(requestAnimationFrame) for the given seconds. The game draws in those frames, so a frame that
takes longer than the display's 1/60 s shows as a lower rate. `--cores` pins chromium with
taskset. A level that ends before the count does, or an error on the page, fails the run.

The floor is the same count in the same browser, viewport and cores on a page that only clears
a full-screen WebGL2 canvas of the game's drawing-buffer size each frame: the most any page
reaches there. Each figure names the drawing buffer (the page caps it at its pixel budget) and
the quality levels drawn during the count (2 High, 1 Mid, 0 Low: the adaptive tiers step down
on a slow machine). `--json` prints both as one JSON object (bench/table.py's row).
"""

import argparse
import json
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))

import browser  # noqa: E402
import game  # noqa: E402

COUNT_FRAMES = """new Promise(done => {
    const times = [];
    const step = t => {
        times.push(t);
        if (t - times[0] < %d) requestAnimationFrame(step);
        else done(times);
    };
    requestAnimationFrame(step);
})"""


FLOOR_PAGE = """<!doctype html>
<html><head><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html, body { margin: 0; height: 100%; overflow: hidden; }
canvas { display: block; width: 100vw; height: 100vh; }</style></head>
<body><canvas></canvas><script>
const canvas = document.querySelector('canvas');
const query = new URLSearchParams(location.search);
canvas.width = Number(query.get('w')) || Math.round(innerWidth * devicePixelRatio);
canvas.height = Number(query.get('h')) || Math.round(innerHeight * devicePixelRatio);
const gl = canvas.getContext('webgl2');
const frame = t => {
  gl.clearColor(0.5 + 0.5 * Math.sin(t / 500), 0.3, 0.6, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
</script></body></html>
"""


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", help="the built page (default: build/web's)")
    parser.add_argument("--cores", help="taskset's core list for chromium")
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--width", type=int, default=browser.VIEWPORT["width"])
    parser.add_argument("--height", type=int, default=browser.VIEWPORT["height"])
    parser.add_argument("--ratio", type=float, default=browser.VIEWPORT["deviceScaleFactor"],
                        help="device pixel ratio")
    parser.add_argument("--json", action="store_true", help="print the figures as JSON")
    args = parser.parse_args()
    page_path = args.page
    if not page_path:
        with open(os.path.join(HERE, "..", "build", "web", "web-page.txt")) as f:
            page_path = f.read().strip()
    root, page_file = os.path.split(os.path.abspath(page_path))
    game.check_page_exists(root, page_file)
    browser.VIEWPORT.update(width=args.width, height=args.height, deviceScaleFactor=args.ratio)

    page = game.GamePage(root, page_file, cores=args.cores)
    with page:
        page.open(autoplay="1")
        first = page.wait(lambda s: s["state"] == "playing", 60, "level 1's game to start")
        times = page.tab.evaluate(COUNT_FRAMES % (args.seconds * 1000), await_promise=True)
        state = page.state()
        drawn = page.tab.evaluate("(() => { const c = document.querySelector('canvas');"
                                  " return [c.width, c.height]; })()")
        if state["state"] != "playing" or state["level"] != 1:
            sys.exit("level 1's game ended during the count (now %s on level %s)" %
                     (state["state"], state["level"]))
        errors = [line for line in page.tab.console if "uncaught" in line or "[error]" in line]
        if errors:
            sys.exit("the page logged errors:\n" + "\n".join(errors))
    ours = figures(times)
    ours["drawingBuffer"] = "%dx%d" % tuple(drawn)
    ours["quality"] = [first.get("quality"), state.get("quality")]

    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "floor.html"), "w") as f:
            f.write(FLOOR_PAGE)
        floor_page = game.GamePage(folder, "floor.html", cores=args.cores)
        with floor_page:
            floor_page.tab.navigate(floor_page.url(w=drawn[0], h=drawn[1]))
            floor_page.tab.wait_for(
                lambda: floor_page.tab.evaluate("document.readyState") == "complete", 30,
                "the floor page")
            floor = figures(floor_page.tab.evaluate(COUNT_FRAMES % (args.seconds * 1000),
                                                    await_promise=True))
            floor["drawingBuffer"] = "%dx%d" % tuple(drawn)

    where = "%dx%d at ratio %g%s" % (args.width, args.height, args.ratio,
                                     ", cores " + args.cores if args.cores else "")
    if args.json:
        print(json.dumps({"where": where, "level1": ours, "floor": floor}))
        return
    names = {0: "Low", 1: "Mid", 2: "High"}
    known = sorted({q for q in ours["quality"] if q is not None}, reverse=True)
    tiers = "quality " + (" to ".join(names.get(q, str(q)) for q in known) or "unknown")
    for name, f, extra in (("level 1, autoplayed", ours, ", " + tiers), ("floor page", floor, "")):
        print("%s in headless Chromium, %s, drawing %s%s: %.1f fps over %.1f s (frame interval"
              " median %.1f ms, p95 %.1f ms, worst %.1f ms)" % (
                  name, where, f["drawingBuffer"], extra, f["fps"], f["seconds"], f["medianMs"],
                  f["p95Ms"], f["worstMs"]))


def figures(times):
    intervals = [b - a for a, b in zip(times, times[1:])]
    seconds = (times[-1] - times[0]) / 1000
    return {"fps": len(intervals) / seconds, "seconds": seconds,
            "medianMs": percentile(intervals, 0.5), "p95Ms": percentile(intervals, 0.95),
            "worstMs": max(intervals)}


if __name__ == "__main__":
    main()
