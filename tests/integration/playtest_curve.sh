#!/usr/bin/env bash
# The shipped level set climbs as designed: every level of the funnel played by fifty bots to a
# band (fewer leave the median band's win rate too noisy for the 10-point rule) and a hand that
# never steers, held to the difficulty rules; no two levels open the same way.
set -euo pipefail
tools="$1"
content="$2"
checker="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tools" playtest --content "$content" --bots 250 --still --seed 1 --csv "$work/games.csv" \
  > "$work/table.txt" 2> "$work/progress.txt" || { cat "$work/progress.txt" >&2; exit 1; }
cat "$work/table.txt"
python3 "$checker" "$work/games.csv" --levels 30 --content "$content"
