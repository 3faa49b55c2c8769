#!/usr/bin/env python3
"""Soak: the autopilot plays 200 games headless in one run, and the game's memory stays flat:
the resident size after game 200 is within 10 % of the resident size after game 20.

Usage: soak.py GAME [GAMES]. Games, won or lost, are counted by the game's own "Game N won|lost"
lines (a level the autopilot loses is retried, and a retry is as much play as a new level); the
resident size is read from /proc while the game runs.
"""
import re
import subprocess
import sys
import tempfile

ENDED = re.compile(r"^\[info\] Game (\d+) (won|lost)$")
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
    games = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    with tempfile.TemporaryDirectory() as data:
        # One level more than measured, so the game is still running when the last game ends.
        child = subprocess.Popen(
            [game, "--headless", "--autoplay", "--levels", str(games + 1), "--data-dir", data],
            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        ended = 0
        samples = {}
        faults = []
        for line in child.stderr:
            if line.startswith("[error]"):
                faults.append(line.strip())
            match = ENDED.match(line.rstrip("\n"))
            if not match:
                continue
            ended = int(match.group(1))
            if ended in (FIRST_SAMPLE, games):
                samples[ended] = resident_kib(child.pid)
                print(f"after game {ended}: {samples[ended]} KiB resident", flush=True)
            if ended >= games:
                break
        child.kill()
        child.wait()
    if faults:
        sys.exit("FAIL: the game wrote errors:\n" + "\n".join(faults[:10]))
    if len(samples) < 2:
        sys.exit(f"FAIL: the run ended after {ended} games, before game {games}")
    first, last = samples[FIRST_SAMPLE], samples[games]
    growth = (last - first) / first
    if abs(growth) > TOLERANCE:
        sys.exit(f"FAIL: resident size went from {first} KiB to {last} KiB ({growth:+.1%})")
    print(f"soak: ok, {games} games, resident size {growth:+.1%} from game {FIRST_SAMPLE}")


if __name__ == "__main__":
    main()
