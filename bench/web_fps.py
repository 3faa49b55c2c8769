"""Level 1's frame rate in headless Chromium while the autopilot plays it.

  /usr/bin/python3 bench/web_fps.py [--cores 6-14] [--seconds 5] [--page FILE]

Plays the built page (default: the one build/web/web-page.txt names) from a fresh profile with
`?autoplay=1`, waits for level 1's game to run, then counts the page's animation frames
(requestAnimationFrame) for the given seconds. The game draws in those frames, so a frame that
takes longer than the display's 1/60 s shows as a lower rate. `--cores` pins chromium with
taskset. A level that ends before the count does, or an error on the page, fails the run.
"""

import argparse
import os
import sys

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
        page.wait(lambda s: s["state"] == "playing", 60, "level 1's game to start")
        times = page.tab.evaluate(COUNT_FRAMES % (args.seconds * 1000), await_promise=True)
        state = page.state()
        if state["state"] != "playing" or state["level"] != 1:
            sys.exit("level 1's game ended during the count (now %s on level %s)" %
                     (state["state"], state["level"]))
        errors = [line for line in page.tab.console if "uncaught" in line or "[error]" in line]
        if errors:
            sys.exit("the page logged errors:\n" + "\n".join(errors))
    intervals = [b - a for a, b in zip(times, times[1:])]
    seconds = (times[-1] - times[0]) / 1000
    print("level 1 in headless Chromium, %dx%d at ratio %g%s: %.1f fps over %.1f s "
          "(frame interval median %.1f ms, p95 %.1f ms, worst %.1f ms)" % (
              args.width, args.height, args.ratio,
              ", cores " + args.cores if args.cores else "", len(intervals) / seconds, seconds,
              percentile(intervals, 0.5), percentile(intervals, 0.95), max(intervals)))


if __name__ == "__main__":
    main()
