#!/usr/bin/env python3
"""Soak: the autopilot plays 200 levels headless in one run, and the game's memory stays flat:
the resident size after level 200 is within 10 % of the resident size after level 20.

Usage: soak.py GAME [LEVELS]. Levels are counted by the game's own "Saved level L" lines (a won
level raises L); the resident size is read from /proc while the game runs.
"""
import re
import subprocess
import sys
import tempfile

SAVED = re.compile(r"^\[info\] Saved level (\d+), money ")
FIRST_SAMPLE = 20
TOLERANCE = 0.10


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def main():
    game = sys.argv[1]
    levels = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    with tempfile.TemporaryDirectory() as data:
        # One level more than measured, so the game is still running when the last one is won.
        child = subprocess.Popen(
            [game, "--headless", "--autoplay", "--levels", str(levels + 1), "--data-dir", data],
            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        start_level = None
        won = 0
        samples = {}
        faults = []
        for line in child.stderr:
            if line.startswith("[error]"):
                faults.append(line.strip())
            match = SAVED.match(line)
            if not match:
                continue
            level = int(match.group(1))
            if start_level is None:
                start_level = level
            if level - start_level > won:
                won = level - start_level
                if won in (FIRST_SAMPLE, levels):
                    samples[won] = resident_kib(child.pid)
                    print(f"after level {won}: {samples[won]} KiB resident", flush=True)
                if won >= levels:
                    break
        child.kill()
        child.wait()
    if faults:
        sys.exit("FAIL: the game wrote errors:\n" + "\n".join(faults[:10]))
    if len(samples) < 2:
        sys.exit(f"FAIL: the run ended after {won} won levels, before level {levels}")
    first, last = samples[FIRST_SAMPLE], samples[levels]
    growth = (last - first) / first
    if abs(growth) > TOLERANCE:
        sys.exit(f"FAIL: resident size went from {first} KiB to {last} KiB ({growth:+.1%})")
    print(f"soak: ok, {levels} levels, resident size {growth:+.1%} from level {FIRST_SAMPLE}")


if __name__ == "__main__":
    main()
