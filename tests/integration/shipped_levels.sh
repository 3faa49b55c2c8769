#!/usr/bin/env bash
# Every shipped level and template loads as the game loads it and keeps the level rules (validate
# --strict: no error and no warning), and every level of the default funnel plays headless with
# no error or warning line. Played without steering, each level must
# be lost (a hand that never steers runs into something on the centre line) and, steered by the
# autopilot, won.
set -euo pipefail
game="$1"
tools="$2"
content="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
faults() { grep -E '^\[(error|warning)\]' "$1" || true; }

"$tools" validate --strict --content "$content" "$content"/levels/*.json "$content"/templates/*.json \
  "$content"/templates/levels/*.json > "$work/validate.txt" 2>&1 \
  || fail "validate: $(cat "$work/validate.txt")"
[ -z "$(faults "$work/validate.txt")" ] || fail "validate wrote: $(faults "$work/validate.txt")"

# The funnel's keys, in play order, from the shipped defaults.
keys=$(grep -o '\\"level_[0-9]*\\"' "$content/remote_defaults.json" | tr -d '\\"')
[ "$(echo "$keys" | wc -l)" = "$(ls "$content"/levels/level_*.json | wc -l)" ] \
  || fail "the default funnel should name every shipped level: $keys"

# The start panel waits for a tap: one tap, and then nobody steers.
cat > "$work/tap.json" <<'JSON'
{ "version": 1, "events": [
  { "time": 6.0, "kind": "fingerDown", "finger": 0, "x": 270, "y": 240 },
  { "time": 6.05, "kind": "fingerUp", "finger": 0, "x": 270, "y": 240 } ] }
JSON

for key in $keys; do
  file="$content/levels/$key.json"
  [ -f "$file" ] || fail "the funnel names $key but $file does not exist"
  # 1300 frames: the tap at 6 s, then 15 s reach well past the centre-line blocker of every level.
  "$game" --headless --level "$file" --frames 1300 --replay "$work/tap.json" --data-dir "$work/data_$key" \
    --report "$work/$key.json" 2> "$work/$key.txt" || fail "$key did not run: $(cat "$work/$key.txt")"
  grep -q "Playing the level file $file" "$work/$key.txt" || fail "$key not placed: $(cat "$work/$key.txt")"
  [ -z "$(faults "$work/$key.txt")" ] || fail "$key wrote: $(faults "$work/$key.txt")"
  grep -q '"result": "lost"' "$work/$key.json" \
    || fail "$key was not lost by a hand that never steers: $(cat "$work/$key.json")"

  # Steered by the autopilot, the same level is won at the first try.
  "$game" --headless --autoplay --levels 1 --frames 4000 --level "$file" --data-dir "$work/auto_$key" \
    --report "$work/auto_$key.json" 2> "$work/auto_$key.txt" || fail "$key autoplay did not run"
  [ -z "$(faults "$work/auto_$key.txt")" ] || fail "$key autoplay wrote: $(faults "$work/auto_$key.txt")"
  first=$(grep -o '"result": "[a-z]*"' "$work/auto_$key.json" | head -n 1)
  [ "$first" = '"result": "won"' ] || fail "the autopilot did not win $key: $(cat "$work/auto_$key.json")"
done

# The main scene applies the default funnel without a complaint.
"$game" --headless --frames 30 --data-dir "$work/main" 2> "$work/main.txt" || fail "main run failed"
[ -z "$(faults "$work/main.txt")" ] || fail "main scene wrote: $(faults "$work/main.txt")"
echo "shipped levels: ok"
