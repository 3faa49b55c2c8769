#!/usr/bin/env bash
# The autopilot plays the shipped funnel from a fresh data folder and wins every level in order,
# first time, with no error or warning lines; a second run continues at the saved level with the
# saved money; and a hand that never steers loses the first level.
set -euo pipefail
game="$1"
content="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# field REPORT EXPRESSION: a value from a report, by a Python expression over `r`.
field() { python3 -c "import json,sys; r=json.load(open(sys.argv[1])); print($2)" "$1"; }

levels=$(find "$content/levels" -name '*.json' | wc -l)
[ "$levels" -gt 0 ] || fail "no shipped levels in $content/levels"

"$game" --headless --autoplay --levels "$levels" --data-dir "$work/data" --report "$work/r1.json" \
  2> "$work/log1.txt" || fail "the autoplay run did not exit 0: $(tail -5 "$work/log1.txt")"
if grep -q '^\[\(error\|warning\)\]' "$work/log1.txt"; then
  fail "error or warning lines: $(grep '^\[\(error\|warning\)\]' "$work/log1.txt")"
fi
played=$(field "$work/r1.json" "' '.join(f\"{g['index']}:{g['name']}:{g['result']}\" for g in r['levels'])")
expected=$(field "$work/r1.json" "' '.join(f\"{i}:{g['name']}:won\" for i, g in enumerate(r['levels']))")
[ "$(field "$work/r1.json" "len(r['levels'])")" -eq "$levels" ] && [ "$played" = "$expected" ] \
  || fail "not every level won first time, in order: $played"
# What the first run left in the store, as its last line says ("level L, money M").
saved=$(sed -n 's/^\[info\] Played [0-9]* frames; level \([0-9]*\), money \([^,]*\),.*/\1 \2/p' "$work/log1.txt")
[ -n "$saved" ] || fail "the first run did not say where it stopped: $(tail -3 "$work/log1.txt")"
read -r level money <<< "$saved"

# A second run picks up where the first stopped: the stored level (the last win's "Next" was
# never tapped, so that level comes again), the money kept.
"$game" --headless --autoplay --levels 1 --data-dir "$work/data" --report "$work/r2.json" \
  2> "$work/log2.txt" || fail "the second run did not exit 0: $(tail -5 "$work/log2.txt")"
[ "$(field "$work/r2.json" "r['levels'][0]['index']")" -eq "$level" ] \
  || fail "the second run did not continue at level $level: $(cat "$work/r2.json")"
field "$work/r2.json" "int(r['levels'][0]['money'] >= $money)" | grep -q 1 \
  || fail "the second run lost the saved money ($money): $(cat "$work/r2.json")"

# Without the autopilot nobody steers: one tap starts the game, and the hand runs straight into
# the first level's centre line.
cat > "$work/tap.json" <<'JSON'
{ "version": 1, "events": [
  { "time": 6.0, "kind": "fingerDown", "finger": 0, "x": 270, "y": 240 },
  { "time": 6.05, "kind": "fingerUp", "finger": 0, "x": 270, "y": 240 } ] }
JSON
"$game" --headless --frames 1500 --replay "$work/tap.json" --data-dir "$work/still" \
  --report "$work/r3.json" 2> "$work/log3.txt" \
  || fail "the run without steering did not exit 0: $(tail -5 "$work/log3.txt")"
[ "$(field "$work/r3.json" "r['levels'][0]['result'] if r['levels'] else 'none'")" = "lost" ] \
  || fail "a hand that never steers did not lose the first level: $(cat "$work/r3.json")"
