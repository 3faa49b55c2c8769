#!/usr/bin/env python3
"""Draws a playtest CSV (fingerfire-tools playtest --csv FILE) as two PNGs:

  OUT/playtest-curve.png   the difficulty curve: win rate per skill band, level by level
  OUT/playtest-losses.png  the loss map: where along each track the games were lost, and to what

Needs matplotlib (Debian: apt-get install python3-matplotlib).
"""
import argparse
import csv
import sys
from collections import OrderedDict, defaultdict

BANDS = ["novice", "casual", "median", "skilled", "expert"]
CAUSE_COLOURS = {
    "balloon": "#d62728",
    "gate": "#9467bd",
    "obstacle": "#7f7f7f",
    "hazard": "#ff7f0e",
    "timeout": "#1f77b4",
    "other": "#2ca02c",
}


def read_games(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    needed = {"level", "band", "result", "loss_at", "loss_cause", "track_length"}
    if rows and not needed <= set(rows[0]):
        raise ValueError(f"{path}: not a playtest CSV (missing {sorted(needed - set(rows[0]))})")
    return rows


def short_name(level):
    name = level.rsplit("/", 1)[-1]
    return name[:-5] if name.endswith(".json") else name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("csv", help="the playtest's --csv file")
    parser.add_argument("--out", default=".", help="folder for the PNGs (default: here)")
    args = parser.parse_args()
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        sys.exit("plot-playtest: needs matplotlib (apt-get install python3-matplotlib)")
    try:
        games = read_games(args.csv)
    except (OSError, ValueError) as e:
        sys.exit(f"plot-playtest: {e}")
    if not games:
        sys.exit(f"plot-playtest: {args.csv} has no games")

    levels = list(OrderedDict.fromkeys(g["level"] for g in games))
    played = defaultdict(int)
    won = defaultdict(int)
    for g in games:
        played[(g["level"], g["band"])] += 1
        won[(g["level"], g["band"])] += g["result"] == "won"

    fig, ax = plt.subplots(figsize=(max(6, 0.6 * len(levels) + 3), 4.5))
    xs = range(1, len(levels) + 1)
    for i, band in enumerate(BANDS):
        ys = [100.0 * won[(lv, band)] / played[(lv, band)] if played[(lv, band)] else None
              for lv in levels]
        if all(y is None for y in ys):
            continue
        ax.plot(xs, ys, marker="o", label=band, linewidth=2.5 if band == "median" else 1.2,
                color=plt.cm.viridis(i / (len(BANDS) - 1)))
    ax.set_xticks(list(xs))
    ax.set_xticklabels([short_name(lv) for lv in levels], rotation=45, ha="right")
    ax.set_ylim(-3, 103)
    ax.set_ylabel("win rate (%)")
    ax.set_title("Difficulty curve: win rate per skill band")
    ax.grid(alpha=0.3)
    ax.legend(loc="lower left", fontsize="small")
    fig.tight_layout()
    fig.savefig(f"{args.out}/playtest-curve.png", dpi=110)
    plt.close(fig)

    fig, ax = plt.subplots(figsize=(9, max(3, 0.45 * len(levels) + 1.5)))
    causes_seen = set()
    for row, lv in enumerate(levels):
        mine = [g for g in games if g["level"] == lv]
        length = max(float(g["track_length"]) for g in mine)
        y = len(levels) - row
        ax.plot([0, length], [y, y], color="#cccccc", linewidth=6, solid_capstyle="butt", zorder=1)
        losses = [g for g in mine if g["result"] != "won"]
        for k, g in enumerate(losses):
            cause = g["loss_cause"] or "other"
            causes_seen.add(cause)
            jitter = ((k * 37) % 11 - 5) * 0.04
            ax.scatter(float(g["loss_at"]), y + jitter, s=14, zorder=2,
                       color=CAUSE_COLOURS.get(cause, "#000000"))
    ax.set_yticks([len(levels) - r for r in range(len(levels))])
    ax.set_yticklabels([short_name(lv) for lv in levels])
    ax.set_xlabel("distance along the track (world units; grey: start to finish)")
    ax.set_title("Where the games were lost, and to what")
    for cause in sorted(causes_seen):
        ax.scatter([], [], color=CAUSE_COLOURS.get(cause, "#000000"), label=cause)
    if causes_seen:
        ax.legend(loc="upper right", fontsize="small")
    ax.grid(axis="x", alpha=0.3)
    fig.tight_layout()
    fig.savefig(f"{args.out}/playtest-losses.png", dpi=110)
    plt.close(fig)
    print(f"wrote {args.out}/playtest-curve.png and {args.out}/playtest-losses.png")


if __name__ == "__main__":
    main()
