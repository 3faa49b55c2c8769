#!/usr/bin/env bash
# The designer's command line on copies of shipped level files: a pattern is added, the file
# still loads and plays, the pattern comes out again, and a broken file is reported.
set -euo pipefail
tools="$1"
game="$2"
content="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$content/templates/levels/level01.json" "$work/level.json"
cp "$work/level.json" "$work/original.json"

"$tools" pattern "$work/level.json" --template templates/balloon.json --shape circle --count 6 --radius 2 \
  --at 0,0,30 > "$work/out.txt" || fail "pattern failed: $(cat "$work/out.txt")"
grep -q 'added Pattern 1: circle with 6 copies of templates/balloon.json' "$work/out.txt" \
  || fail "unexpected output: $(cat "$work/out.txt")"
[ "$(grep -c '"template": "templates/balloon.json"' "$work/level.json")" = 6 ] || fail "six copies expected"
"$tools" pattern "$work/level.json" --template templates/money.json --shape line --count 4 --distance 6 > /dev/null \
  || fail "second pattern failed"

"$tools" validate --content "$content" "$work/level.json" > "$work/validate.txt" 2>&1 \
  || fail "the patterned level does not load: $(cat "$work/validate.txt")"
"$game" --headless --frames 60 --data-dir "$work/data" --level "$work/level.json" 2> "$work/play.txt" \
  || fail "the patterned level does not play: $(cat "$work/play.txt")"
grep -q "Playing the level file" "$work/play.txt" || fail "level not placed: $(cat "$work/play.txt")"

"$tools" remove-last-pattern "$work/level.json" > /dev/null || fail "remove-last-pattern failed"
"$tools" remove-last-pattern "$work/level.json" > /dev/null || fail "second remove-last-pattern failed"
if "$tools" remove-last-pattern "$work/level.json" 2> /dev/null; then fail "a file without patterns was changed"; fi
grep -q 'Pattern' "$work/level.json" && fail "patterns left behind"

# A broken file: the fault is named with file, object path and field, and the status is 1.
cat > "$work/bad.json" <<'JSON'
{ "name": "Bad", "children": [ { "name": "Gate", "template": "templates/gate.json",
  "override": { "DoorScript": { "upgradeAmount": "lots" } } } ] }
JSON
if "$tools" validate --content "$content" "$work/bad.json" > "$work/bad.txt" 2>&1; then fail "a broken file passed"; fi
grep -q 'Gate: override DoorScript.upgradeAmount: expected a whole number' "$work/bad.txt" \
  || fail "fault not named: $(cat "$work/bad.txt")"
echo "tools run: ok"
