#!/usr/bin/env python3
"""Plays the game's measured runs and prints bench/run.sh's table (see bench/README.md)."""
import argparse
import json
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
    ap.add_argument("--bench", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--quick", action="store_true")
    args = ap.parse_args()
    work = Path(args.work)
    marks = benchmarks(args.bench)
    rows = []

    def row(figure, ours, base, unit):
        ratio = (f"{ours / base:,.1f}" if ours / base < 100 else f"{ours / base:,.0f}") if base else "-"
        rows.append((figure, f"{ours:,.2f} {unit}", f"{base:,.2f} {unit}" if base else "-", ratio))

    # One frame of each shipped level, played by the autopilot from a fresh data folder.
    for level in sorted(Path(args.content, "levels").glob("*.json")):
        report = work / f"{level.stem}.json"
        result = run([args.game, "--headless", "--autoplay", "--levels", "1", "--level", str(level),
                      "--data-dir", str(work / f"data_{level.stem}"), "--report", str(report)])
        if result.returncode != 0:
            sys.exit(f"bench: {level.stem} did not play:\n{result.stderr}")
        doc = json.loads(report.read_text())
        base = marks.get(f"BM_LevelBaseline/{level.stem}/iterations:3", {})
        won = all(game["result"] == "won" for game in doc["levels"]) and doc["levels"]
        name = f"{level.stem} frame, mean{'' if won else ' (not won!)'}"
        row(name, doc["frameMsAvg"] * 1000, base.get("mean_us", 0), "us")
        row(f"{level.stem} frame, worst", doc["frameMsMax"] * 1000, base.get("worst_us", 0), "us")

    # The stress scene and how its cost grows with the level's size.
    for objects in (200, 2000, 20000):
        mark = marks.get(f"BM_StressFrame/{objects}")
        if mark is None:
            continue
        label = "stress frame" if objects == 2000 else "  size"
        row(f"{label}: {int(mark['objects']):,} targets, {int(mark['colliders']):,} colliders, "
            f"{int(mark['nails'])} nails",
            mark["engine_us"], mark["baseline_us"], "us")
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
