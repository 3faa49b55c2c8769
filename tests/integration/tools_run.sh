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

cp "$content/templates/levels/level_01.json" "$work/level.json"
cp "$work/level.json" "$work/original.json"

"$tools" pattern "$work/level.json" --template templates/balloon.json --shape circle --count 6 --radius 2 \
  --at 0,0,30 > "$work/out.txt" || fail "pattern failed: $(cat "$work/out.txt")"
grep -q 'added Circle Pattern with 6 copies of templates/balloon.json' "$work/out.txt" \
  || fail "unexpected output: $(cat "$work/out.txt")"
balloons() { grep -o '"template": "templates/balloon.json"' "$1" | wc -l; }
[ $(($(balloons "$work/level.json") - $(balloons "$work/original.json"))) = 6 ] || fail "six copies expected"
"$tools" pattern "$work/level.json" --template templates/money.json --shape line --count 4 --distance 6 > /dev/null \
  || fail "second pattern failed"
# The rest of the file is left as written: every original line but the last child's is still there.
[ "$(diff "$work/original.json" "$work/level.json" | grep -c '^<')" = 1 ] || fail "the edit rewrote the file"
# A template that is not in the content folder is refused with status 2 and the file kept.
cp "$work/level.json" "$work/before.json"
set +e
"$tools" pattern "$work/level.json" --content "$content" --template templates/nope.json --shape line 2> "$work/nope.txt"
status=$?
set -e
[ "$status" = 2 ] || fail "a missing template gave status $status"
grep -q 'templates/nope.json' "$work/nope.txt" || fail "the missing template is not named: $(cat "$work/nope.txt")"
cmp -s "$work/before.json" "$work/level.json" || fail "a refused pattern changed the file"

"$tools" validate --content "$content" "$work/level.json" > "$work/validate.txt" 2>&1 \
  || fail "the patterned level does not load: $(cat "$work/validate.txt")"
"$game" --headless --frames 60 --data-dir "$work/data" --level "$work/level.json" 2> "$work/play.txt" \
  || fail "the patterned level does not play: $(cat "$work/play.txt")"
grep -q "Playing the level file" "$work/play.txt" || fail "level not placed: $(cat "$work/play.txt")"

"$tools" remove-last-pattern "$work/level.json" > /dev/null || fail "remove-last-pattern failed"
"$tools" remove-last-pattern "$work/level.json" > /dev/null || fail "second remove-last-pattern failed"
if "$tools" remove-last-pattern "$work/level.json" 2> /dev/null; then fail "a file without patterns was changed"; fi
cmp -s "$work/original.json" "$work/level.json" || fail "removing the patterns did not restore the file"

# derive on a copy of a shipped level that gained a hollow box, an event trigger and two ids:
# validate names each missing or stale value, derive sets them, then the level loads and plays.
python3 - "$work/original.json" "$work/derived.json" <<'PY'
import json, sys
level = json.load(open(sys.argv[1]))
level.setdefault("children", []).append({"name": "Pen", "position": [0, 0, 40], "components": [
    {"type": "HollowBox", "width": 2, "createGround": True},
    {"type": "ActionTrigger", "Events": [{"eventName": "OnLevelChanged", "eventType": "Void"}]},
    {"type": "GUIDGenerator"}]})
level["children"].append({"name": "Twin", "components": [
    {"type": "GUIDGenerator", "_guid": "0a1b2c3d-0000-4000-8000-000000000001"}]})
level["children"].append({"name": "Twin", "components": [
    {"type": "GUIDGenerator", "_guid": "0a1b2c3d-0000-4000-8000-000000000001"}]})
json.dump(level, open(sys.argv[2], "w"), indent=2)
PY
if "$tools" validate --content "$content" "$work/derived.json" > "$work/stale.txt" 2>&1; then
  fail "stale derived values passed validate"
fi
for fault in 'Pen: HollowBox.walls: missing' 'Pen: HollowBox.ground: missing' \
    'Pen: ActionTrigger.Events\[0\].eventType: is "Void", but OnLevelChanged is an Int event' \
    'Pen: GUIDGenerator._guid: missing' 'Twin: GUIDGenerator._guid: duplicates the id of'; do
  grep -q "$fault" "$work/stale.txt" || fail "validate did not name '$fault': $(cat "$work/stale.txt")"
done
"$tools" derive "$work/derived.json" > "$work/derive.txt" 2> "$work/derive_err.txt" \
  || fail "derive failed: $(cat "$work/derive_err.txt")"
grep -q 'derived.json: 5 values derived' "$work/derive.txt" || fail "unexpected derive output: $(cat "$work/derive.txt")"
"$tools" validate --content "$content" "$work/derived.json" > "$work/validate.txt" 2>&1 \
  || fail "the derived level does not validate: $(cat "$work/validate.txt")"
"$tools" derive "$work/derived.json" | grep -q '0 values derived' || fail "a second derive changed the file"
"$game" --headless --frames 600 --data-dir "$work/data2" --level "$work/derived.json" 2> "$work/play2.txt" \
  || fail "the derived level does not play: $(cat "$work/play2.txt")"
grep -q "Playing the level file" "$work/play2.txt" || fail "derived level not placed: $(cat "$work/play2.txt")"
grep -q '^\[error\]' "$work/play2.txt" && fail "the derived level plays with errors: $(grep '^\[error\]' "$work/play2.txt")"

# The methods a response may call, with the argument each takes.
"$tools" methods > "$work/methods.txt" || fail "methods failed"
for line in SceneObject '  SetActive(bool)' '  Destroy()' CoreManager '  StartGame()' '  EarnMoney(float)' \
    '  SpendMoney(float)' '  SetLevel(int)' TimeScaleController '  SetTimeScale(float)' \
    RagdollKiller '  Die()' '  Revive()' TutorialUIController '  Deactivate()' ParticleSystem '  Emit(int)'; do
  grep -qxF "$line" "$work/methods.txt" || fail "methods does not list '$line': $(cat "$work/methods.txt")"
done

# A broken file: the fault is named with file, object path and field, and the status is 1.
cat > "$work/bad.json" <<'JSON'
{ "name": "Bad", "children": [ { "name": "Gate", "template": "templates/gate.json",
  "override": { "DoorScript": { "upgradeAmount": "lots" } } } ] }
JSON
if "$tools" validate --content "$content" "$work/bad.json" > "$work/bad.txt" 2>&1; then fail "a broken file passed"; fi
grep -q 'Gate: override DoorScript.upgradeAmount: expected a whole number' "$work/bad.txt" \
  || fail "fault not named: $(cat "$work/bad.txt")"
echo "tools run: ok"
