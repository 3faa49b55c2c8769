#!/usr/bin/env python3
"""Checks a playtest CSV (fingerfire-tools playtest --still --csv FILE) against the level set's
difficulty rules, and names every rule it breaks:

  - the median band wins at least 90 % of the first level and 35 % to 55 % of the last;
  - no level's median win rate is more than 10 points below the level before it;
  - the best bot (the highest skill) wins every level;
  - the hand that never steers (band "still") loses every level;
  - with --levels N: there are N levels;
  - with --content DIR (the folder the playtest read): no two levels open the same way, i.e. hold
    the same things at the same places in their first 40 units (coins and numbers aside).

Exit status 0 when every rule holds, 1 when one breaks, 2 when the file cannot be read.
"""
import argparse
import csv
import json
import sys
from collections import OrderedDict
from pathlib import Path

FIRST_AT_LEAST = 90.0
LAST_RANGE = (35.0, 55.0)
MOST_DROP = 10.0
OPENING_UNITS = 40.0


def read(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    needed = {"level", "band", "skill", "result"}
    if not rows or not needed <= set(rows[0]):
        raise ValueError(f"{path}: not a playtest CSV with games in it")
    return rows


def broken_rules(rows, levels_wanted=None):
    levels = list(OrderedDict.fromkeys(r["level"] for r in rows))
    faults = []
    if levels_wanted is not None and len(levels) != levels_wanted:
        faults.append(f"{len(levels)} levels, not {levels_wanted}")
    median = []
    for level in levels:
        mine = [r for r in rows if r["level"] == level]
        games = [r for r in mine if r["band"] == "median"]
        if not games:
            faults.append(f"{level}: no median bot played it")
            median.append(None)
        else:
            median.append(100.0 * sum(r["result"] == "won" for r in games) / len(games))
        skilled = [r for r in mine if r["band"] != "still"]
        if skilled:
            best = max(float(r["skill"]) for r in skilled)
            if any(float(r["skill"]) == best and r["result"] != "won" for r in skilled):
                faults.append(f"{level}: the best bot lost")
        still = [r for r in mine if r["band"] == "still"]
        if not still:
            faults.append(f"{level}: no hand that never steers played it (--still)")
        elif any(r["result"] == "won" for r in still):
            faults.append(f"{level}: a hand that never steers won")
    if median and median[0] is not None and median[0] < FIRST_AT_LEAST:
        faults.append(f"{levels[0]}: the median bot wins {median[0]:.0f} %, under {FIRST_AT_LEAST:.0f} %")
    if median and median[-1] is not None and not LAST_RANGE[0] <= median[-1] <= LAST_RANGE[1]:
        faults.append(f"{levels[-1]}: the median bot wins {median[-1]:.0f} %, outside "
                      f"{LAST_RANGE[0]:.0f} to {LAST_RANGE[1]:.0f} %")
    for i in range(1, len(levels)):
        before, now = median[i - 1], median[i]
        if before is not None and now is not None and before - now > MOST_DROP:
            faults.append(f"{levels[i]}: the median bot wins {now:.0f} %, {before - now:.0f} points "
                          f"under {levels[i - 1]} ({before:.0f} %)")
    return faults


def opening(children):
    """What a level places in its first units: each copied template and where, money left out (a
    coin line is decoration, not a beat) and changed numbers too (a balloon is the same obstacle
    whatever its health)."""
    return sorted(json.dumps([c["template"], c.get("position")]) for c in children
                  if "template" in c and not c["template"].endswith("/money.json")
                  and float((c.get("position") or [0, 0, 0])[2]) < OPENING_UNITS)


def shared_openings(levels):
    """levels: (name, the level template's children) in order; one fault per level that opens as
    an earlier one does."""
    faults, seen = [], {}
    for name, children in levels:
        key = tuple(opening(children))
        if key in seen:
            faults.append(f"{name} opens as {seen[key]} does (the same first {OPENING_UNITS:.0f} units)")
        else:
            seen[key] = name
    return faults


def read_levels(content, names):
    levels = []
    for name in names:
        data = json.loads((Path(content) / name).read_text())
        template = json.loads((Path(content) / data["levelTemplate"]).read_text())
        levels.append((name, template.get("children", [])))
    return levels


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("csv")
    parser.add_argument("--levels", type=int, help="how many levels the set must have")
    parser.add_argument("--content", help="the content folder, to compare the levels' openings")
    args = parser.parse_args()
    try:
        rows = read(args.csv)
        names = list(OrderedDict.fromkeys(r["level"] for r in rows))
        levels = read_levels(args.content, names) if args.content else []
    except (OSError, ValueError, KeyError, TypeError) as e:
        print(f"check-playtest-curve: {e}", file=sys.stderr)
        return 2
    faults = broken_rules(rows, args.levels) + shared_openings(levels)
    for fault in faults:
        print(f"check-playtest-curve: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
