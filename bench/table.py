#!/usr/bin/env python3
"""Plays the game's measured runs and prints bench/run.sh's table (see bench/README.md)."""
import argparse
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def timed(cmd, repeats):
    """Median wall seconds of `cmd` over `repeats` runs."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        result = run(cmd)
        times.append(time.perf_counter() - start)
        if result.returncode != 0:
            sys.exit(f"bench: {' '.join(cmd)} failed:\n{result.stderr}")
    return statistics.median(times)


def peak_rss_kb(cmd):
    """Peak resident size of one child run, in KiB (each run in its own child of a child, so the
    figure is that run's own and not the largest child so far)."""
    probe = ("import resource,subprocess,sys;"
             "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.PIPE);"
             "sys.stderr.write(r.stderr.decode()[-2000:]) if r.returncode else None;"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss);"
             "sys.exit(r.returncode)")
    result = run([sys.executable, "-c", probe, *cmd])
    if result.returncode != 0:
        sys.exit(f"bench: {' '.join(cmd)} failed:\n{result.stderr}")
    return int(result.stdout.strip().splitlines()[-1])


def won_alike(recorded, replayed):
    """Whether a replayed run played out as the recorded one: the same games, each won the same
    way with the same money, over the same frames."""
    def games(doc):
        return [(g["name"], g["result"], g["money"]) for g in doc["levels"]]
    return games(recorded) == games(replayed) and recorded["frames"] == replayed["frames"]


def play(cmd, what):
    result = run(cmd)
    if result.returncode != 0:
        sys.exit(f"bench: {what} did not play:\n{result.stderr[-3000:]}")


def record_runs(args):
    """Plays each shipped level, and a 12-level run, with the autopilot, keeping the touches and
    the report of each (the level baselines read the reports)."""
    runs = Path(args.record)
    runs.mkdir(parents=True, exist_ok=True)
    plays = [(level.stem, ["--level", str(level.resolve()), "--levels", "1"])
             for level in sorted(Path(args.content, "levels").glob("*.json"))]
    plays.append(("run12", ["--levels", "12"]))
    for name, how in plays:
        play([args.game, "--headless", "--autoplay", *how, "--seed", SEED,
                         "--content", args.content, "--data-dir", str(runs / f"data_{name}"),
                         "--record", str(runs / f"{name}.rec"),
                         "--report", str(runs / f"{name}.json")], name)
        doc = json.loads((runs / f"{name}.json").read_text())
        if not doc["levels"] or any(g["result"] != "won" for g in doc["levels"]):
            sys.exit(f"bench: the autopilot did not win {name}: "
                     f"{[(g['name'], g['result']) for g in doc['levels']]}")


def replay(args, work, name, how, repeats):
    """The recorded run `name` replayed without the autopilot `repeats` times: the median frame
    mean and worst frame (ms), and the recorded report."""
    runs = Path(args.runs)
    recorded = json.loads((runs / f"{name}.json").read_text())
    means, worsts = [], []
    for i in range(repeats):
        report = work / f"replay_{name}_{i}.json"
        play([args.game, "--headless", *how, "--seed", SEED, "--content", args.content,
                         "--data-dir", str(work / f"replay_{name}_{i}"),
                         "--replay", str(runs / f"{name}.rec"), "--report", str(report)],
             f"the replay of {name}")
        doc = json.loads(report.read_text())
        if not won_alike(recorded, doc):
            sys.exit(f"bench: the replay of {name} did not play out as recorded")
        means.append(doc["frameMsAvg"])
        worsts.append(doc["frameMsMax"])
    return statistics.median(means), statistics.median(worsts), recorded


SEED = "1"


def benchmarks(path):
    with open(path) as f:
        doc = json.load(f)
    # A benchmark that could not do its work has no figure to show: the table is not made.
    failed = [f"{b['name']}: {b.get('error_message', '')}" for b in doc["benchmarks"]
              if b.get("error_occurred")]
    if failed:
        sys.exit("bench: " + "; ".join(failed))
    return {b["name"]: b for b in doc["benchmarks"] if b.get("run_type", "iteration") == "iteration"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--content", required=True)
    ap.add_argument("--record", help="only play the autopilot's runs, into this folder")
    ap.add_argument("--runs", help="the folder of the recorded runs")
    ap.add_argument("--bench")
    ap.add_argument("--work")
    ap.add_argument("--quick", action="store_true")
    args = ap.parse_args()
    if args.record:
        record_runs(args)
        return
    if not (args.runs and args.bench and args.work):
        sys.exit("bench: --runs, --bench and --work are needed for the table")
    work = Path(args.work)
    marks = benchmarks(args.bench)
    rows = []

    def row(figure, ours, base, unit):
        ratio = (f"{ours / base:,.1f}" if ours / base < 100 else f"{ours / base:,.0f}") if base else "-"
        rows.append((figure, f"{ours:,.2f} {unit}", f"{base:,.2f} {unit}" if base else "-", ratio))

    # Each shipped level's frame, replayed from the autopilot's recorded run without it, next to
    # the kernel redoing the same run's shooting.
    repeats = 1 if args.quick else 3
    for level in sorted(Path(args.content, "levels").glob("*.json")):
        mean, worst, _ = replay(args, work, level.stem,
                                ["--level", str(level.resolve()), "--levels", "1"], repeats)
        base = marks.get(f"BM_LevelBaseline/{level.stem}/iterations:3")
        if base is None:
            sys.exit(f"bench: BM_LevelBaseline/{level.stem} did not run")
        row(f"{level.stem} frame, replayed, mean", mean * 1000, base["mean_us"], "us")
        row(f"{level.stem} frame, replayed, worst", worst * 1000, base["worst_us"], "us")

    # The 12-level run replayed: its worst frame (the goal: 3 ms on two cores), and what the
    # autopilot costs over the same run (the goal: at most 2x).
    mean12, worst12, recorded12 = replay(args, work, "run12", ["--levels", "12"], repeats)
    base12 = marks.get("BM_LevelBaseline/run12/iterations:3")
    if base12 is None:
        sys.exit("bench: BM_LevelBaseline/run12 did not run")
    over = " (over 3 ms!)" if worst12 > 3.0 else ""
    row(f"12-level run, replayed, worst frame{over}", worst12 * 1000, base12["worst_us"], "us")
    row("12-level run, replayed, mean", mean12 * 1000, base12["mean_us"], "us")
    # The autoplayed side played afresh as often as the replays, alternating with nothing else,
    # so that both are medians of the same number of runs.
    autoplays = []
    for i in range(repeats):
        report = work / f"autoplay_run12_{i}.json"
        play([args.game, "--headless", "--autoplay", "--levels", "12", "--seed", SEED,
              "--content", args.content, "--data-dir", str(work / f"autoplay_run12_{i}"),
              "--report", str(report)], "the autoplayed 12-level run")
        doc = json.loads(report.read_text())
        if not won_alike(recorded12, doc):
            sys.exit("bench: the autoplayed 12-level run did not play out as recorded")
        autoplays.append(doc["frameMsAvg"])
    autoplayed = statistics.median(autoplays) * recorded12["frames"]
    replayed = mean12 * recorded12["frames"]
    slow = " (over 2x!)" if autoplayed > 2 * replayed else ""
    rows.append((f"  autopilot: the run autoplayed, all frames{slow}", f"{autoplayed:,.0f} ms",
                 f"{replayed:,.0f} ms", f"{autoplayed / replayed:.1f}"))

    # The stress scene and how its cost grows with the level's size.
    sizes = [marks.get(f"BM_StressFrame/{objects}") for objects in (200, 2000, 20000)]
    if None in sizes:
        sys.exit("bench: BM_StressFrame did not run")
    for objects, mark in zip((200, 2000, 20000), sizes):
        label = "stress frame" if objects == 2000 else "  size"
        row(f"{label}: {int(mark['objects']):,} targets, {int(mark['colliders']):,} colliders, "
            f"{int(mark['nails'])} nails",
            mark["engine_us"], mark["baseline_us"], "us")
    # Per doubling of the targets, over each ten-fold step (the goal: at most 1.15x).
    def per_doubling(key):
        return max((b[key] / a[key]) ** (math.log(2) / math.log(10))
                   for a, b in zip(sizes, sizes[1:]))
    stress_growth = per_doubling("engine_us")
    rows.append((f"  stress growth per doubling of targets, worst"
                 f"{' (over 1.15x!)' if stress_growth > 1.15 else ''}",
                 f"{stress_growth:.2f}x", f"{per_doubling('baseline_us'):.2f}x", "-"))
    stress = marks.get("BM_StressFrame/2000")
    if stress is not None:
        rows.append(("heap allocations per steady frame (stress)", f"{stress['allocs/iter']:.0f}",
                     "0", "-"))

    # Loading a large level, and how its cost grows with the level's size (2.0 per doubling is
    # linear; the goal is 2.3 at most, and 20,000 objects under 2 s).
    loads = [marks.get(f"BM_LevelLoad/{n}/iterations:7") for n in (2500, 5000, 10000, 20000)]
    if None in loads:
        sys.exit("bench: BM_LevelLoad did not run")
    for mark in loads:
        slow = " (over 2 s!)" if mark["load_ms"] > 2000 else ""
        row(f"level load: {int(mark['objects']):,} objects, {int(mark['colliders']):,} colliders{slow}",
            mark["load_ms"], mark["baseline_ms"], "ms")
    growth = max(b["load_ms"] / a["load_ms"] for a, b in zip(loads, loads[1:]))
    base_growth = max(b["baseline_ms"] / a["baseline_ms"] for a, b in zip(loads, loads[1:]))
    rows.append((f"  load growth per doubling, worst{' (over 2.3!)' if growth > 2.3 else ''}",
                 f"{growth:.2f}x", f"{base_growth:.2f}x", "-"))

    # The main thread's analytics work per frame while a full queue drains, against the same
    # frames with nothing to send.
    drain = marks.get("BM_AnalyticsDrainFrame/iterations:3000")
    if drain is None:
        sys.exit("bench: BM_AnalyticsDrainFrame did not run")
    row("analytics frame, full queue draining, mean", drain["mean_us"], drain["idle_mean_us"], "us")
    row("analytics frame, full queue draining, worst", drain["worst_us"], drain["idle_worst_us"],
        "us")

    # The renderer in a window (Xvfb's software GL when there is no display): each quality's
    # frame, drawn and finished, next to the floor of the same window and frames (a clear and one
    # quad per frame).
    render = [args.game, "--time-render", "2" if args.quick else "5", "--content", args.content,
              "--data-dir", str(work / "render"), "--report", str(work / "render.json")]
    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run"):
        render = ["xvfb-run", "-a", "-s", "-screen 0 800x1100x24", *render]
    result = run(render)
    if result.returncode != 0 and "Cannot open the game window" in result.stderr:
        print("bench: render rows skipped: no display for a window (no DISPLAY, no xvfb-run)",
              file=sys.stderr)
        rows.append(("render rows: skipped, no display", "-", "-", "-"))
    elif result.returncode != 0 or "[error]" in result.stderr:
        sys.exit(f"bench: the render timing failed:\n{result.stderr[-2000:]}")
    else:
        timing = json.loads((work / "render.json").read_text())["render"]
        floor = timing["floor"]
        for quality in ("Low", "Mid", "High"):
            t = timing[quality]
            calls = f"{t['drawCalls']} draw calls{' (over 30!)' if t['drawCalls'] > 30 else ''}"
            row(f"render {quality} frame, mean ({calls})", t["meanMs"], floor["meanMs"], "ms")
            row(f"render {quality} frame, median", t["medianMs"], floor["medianMs"], "ms")
            row(f"render {quality} frame, p95", t["p95Ms"], floor["p95Ms"], "ms")

    # The browser build: level 1 autoplayed in headless Chromium, next to a page that only clears
    # its canvas in the same browser (bench/web_fps.py). Only where the web preset is built.
    web_page = Path(__file__).resolve().parent.parent / "build" / "web" / "web-page.txt"
    if not web_page.exists() or not os.path.exists("/usr/bin/chromium"):
        print("bench: web rows skipped: no web build (bash scripts/web.sh) or no chromium",
              file=sys.stderr)
        rows.append(("web rows: skipped, no web build", "-", "-", "-"))
    else:
        result = run(["/usr/bin/python3", str(Path(__file__).resolve().parent / "web_fps.py"),
                      "--json", "--seconds", "2" if args.quick else "5"])
        if result.returncode != 0:
            sys.exit(f"bench: the web frame rate failed:\n{result.stderr[-2000:]}")
        web = json.loads(result.stdout)
        level, floor = web["level1"], web["floor"]
        row("web level 1 in headless Chromium, frames per second", level["fps"], floor["fps"],
            "fps")
        row("web level 1 in headless Chromium, frame interval p95", level["p95Ms"],
            floor["p95Ms"], "ms")

    # Start-up: the process to the first frame of play beyond the loading scene (headless waits
    # in real time only for a pending fetch, so the loading scene's minimum wait is not in it).
    repeats = 3 if args.quick else 7
    startup = timed([args.game, "--headless", "--frames", "1", "--data-dir", str(work / "startup")],
                    repeats)
    bare = timed([args.game, "--help"], repeats)
    row("start-up to the first interactive frame", startup * 1000, bare * 1000, "ms")

    # Peak memory of a long headless run.
    levels = "10" if args.quick else "50"
    rss = peak_rss_kb([args.game, "--headless", "--autoplay", "--levels", levels,
                       "--data-dir", str(work / "rss")])
    bare_rss = peak_rss_kb([args.game, "--help"])
    row(f"peak resident memory, {levels}-level run", rss / 1024, bare_rss / 1024, "MiB")

    widths = [max(len(r[i]) for r in rows + [("figure", "fingerfire", "baseline", "ratio")])
              for i in range(4)]
    header = ("figure", "fingerfire", "baseline", "ratio")
    print("  ".join(h.ljust(w) if i == 0 else h.rjust(w) for i, (h, w) in enumerate(zip(header, widths))))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))


if __name__ == "__main__":
    main()
