#!/usr/bin/env python3
"""Stored progress against the worst endings a run can have.

  kill_restart.py GAME [--kills N] [--seed S]
      The kill test: plays `GAME --headless --autoplay --levels 1000` in a data folder, kills it
      with SIGKILL at a random (seeded) moment, opens the stored state the way the game does
      (`GAME --headless --frames 1`, whose end line reads "Played N frames; level L, money M, ..."),
      checks it against the last "Saved level L, money M" line the game wrote before the kill, and
      starts again from there, N times.
  kill_restart.py --damaged-stores GAME
      The game starts headless on a data folder whose preferences store, remote settings cache and
      analytics queue are all damaged: each is set aside with an error line, and the run plays
      from the defaults.

Exit status 0 on success, 1 on a failure, 77 (a skip for ctest) when the game has no autopilot.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
# Both lines write the money in its shortest form ("12.5"), so their texts compare as they are.
SAVED = re.compile(r"^\[info\] Saved level (-?\d+), money (\S+)$")
PLAYED = re.compile(r"^\[info\] Played \d+ frames; level (-?\d+), money (\S+),")
# The stores' own reports; after a kill none of them may appear.
STORE_TROUBLE = re.compile(r"^\[error\] (Preferences|Analytics queue|Remote settings cache)")
STORES = ("preferences.db", "remote_settings_cache.json", "analytics.db")


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def stored_state(game, data):
    """(level, money text) as the next start of the game reads them."""
    run = subprocess.run([game, "--headless", "--frames", "1", "--data-dir", data],
                         capture_output=True, text=True, timeout=60)
    lines = run.stderr.splitlines()
    trouble = [line for line in lines if STORE_TROUBLE.match(line)]
    if trouble:
        fail("a kill left a damaged store behind:\n" + "\n".join(trouble))
    if run.returncode != 0:
        fail("the start after a kill exited %d:\n%s" % (run.returncode, run.stderr[-3000:]))
    for line in reversed(lines):
        match = PLAYED.match(line)
        if match:
            return int(match.group(1)), match.group(2)
    fail("the start after a kill wrote no end line:\n" + run.stderr[-3000:])


def autopilot_missing(game):
    """Why the kill test cannot run with this build, or None when it can."""
    usage = subprocess.run([game, "--help"], capture_output=True, text=True, timeout=30)
    if "--autoplay" not in usage.stdout:
        return "the game has no --autoplay option"
    with tempfile.TemporaryDirectory() as data:
        run = subprocess.run([game, "--headless", "--autoplay", "--frames", "1", "--data-dir", data],
                             capture_output=True, text=True, timeout=60)
    if "--autoplay is not available" in run.stderr:
        return "--autoplay is not available in this build yet"
    return None


class Child:
    """One run of the game, its "Saved" lines collected as they arrive."""

    def __init__(self, command):
        self.saved = []
        self.errors = []
        self.first_save = threading.Event()
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stderr:
            line = line.rstrip("\n")
            match = SAVED.match(line)
            if match:
                self.saved.append((int(match.group(1)), match.group(2)))
                self.first_save.set()
            elif line.startswith("[error]"):
                self.errors.append(line)

    def kill(self):
        """SIGKILL; False when the run had already ended by itself."""
        alive = self.process.poll() is None
        if alive:
            self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self._reader.join()  # the pipe holds every line written before the kill
        return alive


def kill_test(game, kills, seed):
    reason = autopilot_missing(game)
    if reason:
        print("SKIP: " + reason + "; the kill test needs the autopilot")
        return SKIP
    rng = random.Random(seed)
    data = tempfile.mkdtemp(prefix="fingerfire-kill-")
    started = time.monotonic()
    try:
        startup = time_to_first_save(game)
        if startup is None:
            fail("the autopilot earned nothing within %d s of the start" % FIRST_SAVE_LIMIT)
        # Kills from the second half of the start-up on, most of them in play, late enough now and
        # then for a level to have been won: a level takes about five start-ups. The window scales
        # with the build's speed (a sanitizer build starts and plays many times slower).
        window = (0.5 * startup, startup + max(0.8, 6 * startup))
        expected = stored_state(game, data)  # a fresh folder: level 0, money 0
        history = {expected}  # every state the store has been seen or announced in
        exact = in_flight = saves = 0
        levels = set()
        for kill in range(kills):
            child = Child([game, "--headless", "--autoplay", "--levels", "1000",
                           "--seed", str(rng.randrange(1 << 31)), "--data-dir", data])
            time.sleep(rng.uniform(*window))
            if not child.kill():
                fail("run %d ended by itself with status %d before the kill:\n%s"
                     % (kill, child.process.returncode, "\n".join(child.errors[-20:])))
            saves += len(child.saved)
            previous = expected
            if child.saved:
                expected = child.saved[-1]
            stored = stored_state(game, data)
            levels.add(stored[0])
            if stored == expected:
                exact += 1
            elif is_next_save(expected, stored) and stored not in history:
                # Killed inside a save that had reached the disk but not yet the log (the line is
                # written once the write has returned): the store is one save ahead of the log.
                in_flight += 1
            else:
                fail("kill %d: the store holds level %d, money %s; the last announced save was "
                     "level %d, money %s (the state before this run: level %d, money %s)"
                     % ((kill,) + stored + expected + previous))
            history.update(child.saved)
            history.add(stored)
            expected = stored
        elapsed = time.monotonic() - started
        print("kill test: %d kills (seed %d, %.2f to %.2f s into each run) in %.0f s: %d saves "
              "announced, %d kills found the last announced state, %d a save in flight; levels "
              "seen %s" % ((kills, seed) + window + (elapsed, saves, exact, in_flight,
                                                      sorted(levels))))
        if saves == 0:
            fail("the autopilot never earned money or advanced a level: nothing was tested")
        if len(levels) < 2:
            fail("the autopilot never advanced a level in %d runs (stuck on level %s)"
                 % (kills, sorted(levels)))
        return 0
    finally:
        shutil.rmtree(data, ignore_errors=True)


FIRST_SAVE_LIMIT = 60


def time_to_first_save(game):
    """Seconds from the start of a fresh run to its first save; None when none came."""
    with tempfile.TemporaryDirectory() as data:
        begun = time.monotonic()
        child = Child([game, "--headless", "--autoplay", "--levels", "1000", "--data-dir", data])
        saved = child.first_save.wait(FIRST_SAVE_LIMIT)
        elapsed = time.monotonic() - begun
        child.kill()
    return elapsed if saved else None


def is_next_save(before, after):
    """Whether one save (a level change or a money change, never both) leads from one to the
    other."""
    return (after[0] != before[0]) != (after[1] != before[1])


def damaged_stores_test(game):
    work = tempfile.mkdtemp(prefix="fingerfire-damaged-")
    data = os.path.join(work, "data")
    os.makedirs(data)
    damage = {
        "preferences.db": b"level=12\nmoney=3400\n",
        "remote_settings_cache.json": b'{"levelFunnel": "{\\"levelKeys\\": [\\"lev',
        "analytics.db": b"SQLite format 3\x00" + b"\x00" * 8176,
    }
    try:
        for name, content in damage.items():
            with open(os.path.join(data, name), "wb") as out:
                out.write(content)
        run = subprocess.run([game, "--headless", "--frames", "120", "--data-dir", data],
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            fail("the game did not start on damaged stores (status %d):\n%s"
                 % (run.returncode, run.stderr[-3000:]))
        lines = run.stderr.splitlines()
        for name, content in damage.items():
            path = os.path.join(data, name)
            aside = [entry for entry in os.listdir(data)
                     if entry.startswith(name + ".damaged-") and not entry.endswith(("-wal", "-shm"))]
            if len(aside) != 1:
                fail("%s was not set aside once: %s" % (name, sorted(os.listdir(data))))
            with open(os.path.join(data, aside[0]), "rb") as kept:
                if kept.read() != content:
                    fail("%s was not set aside as found" % name)
            said = [line for line in lines
                    if line.startswith("[error] ") and path in line
                    and "moved it to " + os.path.join(data, aside[0]) in line]
            if len(said) != 1:
                fail("no single error line sets %s aside:\n%s" % (name, run.stderr[-3000:]))
        played = [PLAYED.match(line) for line in lines if PLAYED.match(line)]
        if not played or (played[-1].group(1), played[-1].group(2)) != ("0", "0"):
            fail("the run did not play from the defaults:\n" + run.stderr[-3000:])

        again = subprocess.run([game, "--headless", "--frames", "10", "--data-dir", data],
                               capture_output=True, text=True, timeout=120)
        trouble = [line for line in again.stderr.splitlines() if STORE_TROUBLE.match(line)]
        if again.returncode != 0 or trouble:
            fail("the next start did not find healthy stores:\n" + again.stderr[-3000:])
        print("damaged stores: all three set aside; the game played from the defaults")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game")
    parser.add_argument("--kills", type=int, default=50)
    parser.add_argument("--seed", type=int, default=20261223)
    parser.add_argument("--damaged-stores", action="store_true")
    args = parser.parse_args()
    if args.damaged_stores:
        return damaged_stores_test(args.game)
    return kill_test(args.game, args.kills, args.seed)


if __name__ == "__main__":
    sys.exit(main())
