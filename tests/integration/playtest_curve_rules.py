#!/usr/bin/env python3
"""The level set's curve rules (scripts/check-playtest-curve.py) on small made-up playtests: a set
that keeps them, and one break of each rule."""
import runpy
import sys
import types
from pathlib import Path

script = Path(__file__).resolve().parents[2] / "scripts" / "check-playtest-curve.py"
# The checker is a script, not a module: load its functions without running its command line.
check = types.SimpleNamespace(**runpy.run_path(str(script)))


def games(medians, best_loses=(), still_wins=()):
    """Ten median games per level winning the given percentage, one best bot, one still hand."""
    rows = []
    for i, rate in enumerate(medians):
        level = f"levels/l{i + 1:02}.json"
        wins = round(rate / 10)
        rows += [{"level": level, "band": "median", "skill": "0.5",
                  "result": "won" if k < wins else "lost"} for k in range(10)]
        rows.append({"level": level, "band": "expert", "skill": "1",
                     "result": "lost" if i in best_loses else "won"})
        rows.append({"level": level, "band": "still", "skill": "0",
                     "result": "won" if i in still_wins else "lost"})
    return rows


cases = [
    ("a smooth set", games([100, 90, 80, 70, 60, 50]), 6, []),
    ("too few levels", games([100, 90, 80, 70, 60, 50]), 30, ["6 levels, not 30"]),
    ("an easy end", games([100, 90, 80, 70, 70, 70]), None, ["outside 35 to 55"]),
    ("a hard start", games([80, 80, 70, 60, 50]), None, ["under 90"]),
    ("a wall", games([100, 100, 80, 70, 60, 50]), None, ["levels/l03.json", "20 points under"]),
    ("the best bot loses", games([100, 90, 80, 70, 60, 50], best_loses=[3]), None,
     ["levels/l04.json: the best bot lost"]),
    ("a still hand wins", games([100, 90, 80, 70, 60, 50], still_wins=[0]), None,
     ["levels/l01.json: a hand that never steers won"]),
]
failed = False
for name, rows, levels, expected in cases:
    faults = check.broken_rules(rows, levels)
    if expected == [] and faults:
        print(f"FAIL: {name}: {faults}", file=sys.stderr)
        failed = True
    elif expected and (len(faults) != 1 or not all(e in faults[0] for e in expected)):
        print(f"FAIL: {name}: wanted one fault with {expected}, got {faults}", file=sys.stderr)
        failed = True

# Openings: the same things at the same places in the first 40 units, whatever comes later and
# whatever their numbers.
def gate(z, amount=1):
    return {"name": "G", "template": "templates/gate.json", "position": [-1.3, 0, z],
            "override": {"DoorScript": {"upgradeAmount": amount}}}


track = {"name": "Track", "position": [0, -0.1, 100]}
coin = {"name": "M", "template": "templates/money.json", "position": [0, 0.6, 20]}
openings = [
    ("all different", [("a", [track, gate(14)]), ("b", [track, gate(14), gate(30)]),
                       ("c", [gate(20)])], []),
    ("the same first units, other numbers and coins",
     [("a", [track, gate(14), gate(60)]), ("b", [gate(14, -1), coin, gate(90)])],
     ["b opens as a does"]),
]
for name, levels, expected in openings:
    faults = check.shared_openings(levels)
    if len(faults) != len(expected) or not all(e in f for e, f in zip(expected, faults)):
        print(f"FAIL: openings, {name}: wanted {expected}, got {faults}", file=sys.stderr)
        failed = True
sys.exit(1 if failed else 0)
