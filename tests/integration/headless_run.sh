#!/usr/bin/env bash
# The program as a user runs it: headless from the loading scene, a report written, progress
# kept in the data folder across runs, and a designer's level file played directly without
# touching that progress.
set -euo pipefail
game="$1"
content="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The autopilot taps the start panel (past the loading screen) where the level waits for a touch.
"$game" --headless --autoplay --frames 400 --data-dir "$work/data" --report "$work/report.json" 2> "$work/log.txt" \
  || fail "the headless run did not exit 0: $(cat "$work/log.txt")"
grep -q '"frames": 400' "$work/report.json" || fail "report has no frame count: $(cat "$work/report.json")"
grep -q '"name": "level_01"' "$work/report.json" || fail "the first level was not played: $(cat "$work/report.json")"
grep -q '^\[info\] No settings loaded this session; using default values.$' "$work/log.txt" \
  || fail "no origin line: $(cat "$work/log.txt")"
[ -f "$work/data/preferences.db" ] || fail "no preferences store in the data folder"
if grep -q '^\[error\]' "$work/log.txt"; then fail "error lines: $(grep '^\[error\]' "$work/log.txt")"; fi

# A second run finds the cache-less settings again and the same stored level.
"$game" --headless --frames 10 --data-dir "$work/data" 2> "$work/log2.txt" || fail "second run failed"
grep -q 'level 0' "$work/log2.txt" || fail "stored level changed: $(cat "$work/log2.txt")"

# A designer's level file, outside the content folder, plays as it is.
cat > "$work/my_level.json" <<'JSON'
{ "name": "My level", "children": [ { "name": "Gate" } ] }
JSON
"$game" --headless --frames 30 --data-dir "$work/data2" --level "$work/my_level.json" 2> "$work/log3.txt" \
  || fail "the --level run failed: $(cat "$work/log3.txt")"
grep -q "Playing the level file $work/my_level.json" "$work/log3.txt" || fail "level file not placed: $(cat "$work/log3.txt")"

# A design run keeps its progress in memory: a won --level run leaves the player's store and
# analytics queue as they were, byte for byte, and its report names the file.
cp "$work/data/preferences.db" "$work/prefs_before.db"
cp "$work/data/analytics.db" "$work/analytics_before.db"
level_file="$content/levels/level_01.json"
"$game" --headless --autoplay --levels 1 --frames 4000 --data-dir "$work/data" --level "$level_file" \
  --report "$work/design.json" 2> "$work/log_design.txt" || fail "the design run failed: $(tail -5 "$work/log_design.txt")"
grep -q '"result": "won"' "$work/design.json" || fail "the design run did not win: $(cat "$work/design.json")"
grep -q "\"name\": \"$level_file\"" "$work/design.json" || fail "the report does not name the file: $(cat "$work/design.json")"
cmp -s "$work/prefs_before.db" "$work/data/preferences.db" || fail "the design run changed the player's preferences"
cmp -s "$work/analytics_before.db" "$work/data/analytics.db" || fail "the design run changed the analytics queue"

# A level file that does not load is never replaced by a shipped level: the error names the
# file, nothing is played, status 1.
echo '{ "name": "Broken", "children": [ { "name": "Gate", "position": [0, "up", 0] } ] }' > "$work/broken.json"
if "$game" --headless --frames 60 --data-dir "$work/data9" --level "$work/broken.json" --report "$work/broken_report.json" \
  2> "$work/log9.txt"; then
  fail "a broken level file was played"
fi
grep -q "^\[error\] $work/broken.json: Broken/Gate: position" "$work/log9.txt" || fail "no error naming the file: $(cat "$work/log9.txt")"
grep -q '"levels": \[\]' "$work/broken_report.json" || fail "a game was played: $(cat "$work/broken_report.json")"

# A recorded run replays to the same end: the touches come back at the same frames.
cat > "$work/drag.json" <<'JSON'
{ "version": 1, "events": [
  { "time": 2.0, "kind": "fingerDown", "finger": 0, "x": 270, "y": 300 },
  { "time": 2.5, "kind": "fingerMove", "finger": 0, "x": 400, "y": 300 },
  { "time": 3.5, "kind": "fingerMove", "finger": 0, "x": 150, "y": 300 },
  { "time": 4.0, "kind": "fingerUp", "finger": 0, "x": 150, "y": 300 } ] }
JSON
run_replay() {  # run_replay NAME REPLAY [more options]
  local name="$1" replay="$2"
  shift 2
  "$game" --headless --frames 400 --seed 3 --data-dir "$work/$name" --replay "$replay" \
    --report "$work/$name.json" "$@" 2> "$work/$name.txt" || fail "the $name run failed: $(cat "$work/$name.txt")"
}
run_replay recorded "$work/drag.json" --record "$work/rec.json"
grep -q "^\[info\] Recorded 4 input events to $work/rec.json$" "$work/recorded.txt" \
  || fail "not every touch was recorded: $(cat "$work/recorded.txt")"
run_replay replayed "$work/rec.json"
final() { grep '^\[info\] Played ' "$work/$1.txt"; }
[ -n "$(final recorded)" ] && [ "$(final recorded)" = "$(final replayed)" ] \
  || fail "the replay ended elsewhere: '$(final recorded)' vs '$(final replayed)'"
# Timings (frameMs..., framesOver2Ms) differ from run to run.
diff <(grep -vE "frameMs|framesOver" "$work/recorded.json") <(grep -vE "frameMs|framesOver" "$work/replayed.json") > /dev/null \
  || fail "the replay's games differ: $(cat "$work/recorded.json") vs $(cat "$work/replayed.json")"

# The autopilot plays through the same input as a person (here with a drag of theirs on top):
# its recorded run replays to the same end without it.
run_replay autopilot "$work/drag.json" --autoplay --record "$work/auto_rec.json"
run_replay autopilot_replayed "$work/auto_rec.json"
[ "$(final autopilot)" = "$(final autopilot_replayed)" ] \
  || fail "the autopilot's replay ended elsewhere: '$(final autopilot)' vs '$(final autopilot_replayed)'"
diff <(grep -vE "frameMs|framesOver" "$work/autopilot.json") <(grep -vE "frameMs|framesOver" "$work/autopilot_replayed.json") > /dev/null \
  || fail "the autopilot's replay differs: $(cat "$work/autopilot.json") vs $(cat "$work/autopilot_replayed.json")"

# A report or recording whose folder is missing is refused before anything plays: status 2, one
# line naming the option and the path, the data folder untouched.
for option in --report --record; do
  set +e
  "$game" --headless --frames 10 --data-dir "$work/data7" --replay "$work/drag.json" \
    "$option" "$work/no/such/dir/out.json" 2> "$work/log7.txt"
  status=$?
  set -e
  [ "$status" = 2 ] || fail "an unwritable $option path gave status $status: $(cat "$work/log7.txt")"
  grep -q "^fingerfire: $option $work/no/such/dir/out.json: the folder $work/no/such/dir does not exist$" \
    "$work/log7.txt" || fail "no line naming $option and its path: $(cat "$work/log7.txt")"
  [ "$(wc -l < "$work/log7.txt")" = 1 ] || fail "more than one line: $(cat "$work/log7.txt")"
  [ ! -e "$work/data7" ] || fail "the refused run touched its data folder"
done

# A damaged replay stops the run before it starts: an error line, status 1, nothing stored.
echo '{ "version": 1, "events": [ { "time": "soon" } ] }' > "$work/bad.json"
if "$game" --headless --frames 10 --data-dir "$work/data5" --replay "$work/bad.json" 2> "$work/log5.txt"; then
  fail "a damaged replay was accepted"
fi
grep -q "^\[error\] .*bad.json" "$work/log5.txt" || fail "no error line naming the replay: $(cat "$work/log5.txt")"
[ ! -e "$work/data5" ] || fail "the refused run touched its data folder"

# Autoplay towards N won levels ends even when the levels are not won: at most 3N+10 games.
"$game" --headless --autoplay --levels 1 --data-dir "$work/data6" --report "$work/auto.json" 2> "$work/log6.txt" \
  || fail "the autoplay run failed: $(cat "$work/log6.txt")"
python3 - "$work/auto.json" <<'PY' || fail "autoplay report: $(cat "$work/auto.json")"
import json, sys
games = json.load(open(sys.argv[1]))["levels"]
won = sum(g["result"] == "won" for g in games)
assert won == 1 or (won == 0 and len(games) == 13), (won, len(games))
assert all(g["result"] in ("won", "lost") for g in games), games
PY

# The game bound of the largest --levels saturates: wrapped round to a negative count it would end
# the run after its first game. (A range check on --levels that refuses the number also passes.)
if "$game" --headless --autoplay --levels 2147483647 --frames 2500 --data-dir "$work/data9" \
  --report "$work/many.json" 2> "$work/log9.txt"; then
  grep -q '"frames": 2500' "$work/many.json" || fail "the run stopped early: $(grep -v Saved "$work/log9.txt")"
  if grep -q 'Stopping after' "$work/log9.txt"; then fail "$(grep 'Stopping after' "$work/log9.txt")"; fi
else
  grep -q -- '--levels' "$work/log9.txt" || fail "the --levels 2147483647 run failed: $(tail -3 "$work/log9.txt")"
fi

# Without the autopilot no one presses the end panel's buttons: the run stops, it does not hang.
timeout 60 "$game" --headless --levels 2 --data-dir "$work/data8" 2> "$work/log8.txt" \
  || fail "the unattended --levels run failed or hung: $(tail -3 "$work/log8.txt")"
grep -q '^\[warning\] Stopping: no game has run for 120 s' "$work/log8.txt" \
  || fail "no stall line: $(tail -3 "$work/log8.txt")"

# Past the list, with no repeat tail, each player gets a random level: every run draws its own
# unless --seed fixes the draw. A data folder whose stored level is past the list (the settings
# cached from an earlier fetch name no tail), copied for each run; the store has the pick.
mkdir -p "$work/past/data"
echo '{ "repeatStartLevelIndex": -1, "isStatsEnabled": false }' > "$work/past/data/remote_settings_cache.json"
"$game" --headless --frames 1 --data-dir "$work/past/data" 2> /dev/null || fail "could not make a store"
python3 - "$work/past/data/preferences.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO preferences (key, kind, value) VALUES ('game_level', 1, 40)")
db.commit()
PY
pick() {  # pick NAME [options]: the random level a run past the list placed
  local name="$1"
  shift
  cp -r "$work/past/data" "$work/past/$name"
  "$game" --headless --frames 5 --data-dir "$work/past/$name" "$@" 2> "$work/past/$name.txt" \
    || fail "the $name run failed: $(cat "$work/past/$name.txt")"
  python3 - "$work/past/$name/preferences.db" <<'PY'
import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute(
    "SELECT value FROM preferences WHERE key = 'LastLoadedLevelIndex'").fetchone()[0])
PY
}
picks=$(for run in 1 2 3 4 5 6; do pick "free$run"; done | sort -u)
# Six runs on twelve levels: all on one level by chance once in 250,000 times.
[ "$(echo "$picks" | wc -l)" -gt 1 ] || fail "six unseeded runs all played level index $picks"
grep -q '^\[info\] Random seed [0-9]*$' "$work/past/free1.txt" || fail "no seed line: $(cat "$work/past/free1.txt")"
[ "$(pick seeded1 --seed 11)" = "$(pick seeded2 --seed 11)" ] || fail "--seed 11 drew two different levels"

# Bad arguments are refused with status 2 and a line naming the option and its range; --help
# lists the options with status 0.
set +e
"$game" --frames ten 2> "$work/log4.txt"
status=$?
set -e
[ "$status" = 2 ] || fail "a bad --frames gave status $status"
grep -q "^fingerfire: --frames: takes a whole number from 0 to " "$work/log4.txt" || fail "no clear refusal: $(cat "$work/log4.txt")"
"$game" --help > "$work/help.txt" || fail "--help did not exit 0"
grep -q -- "--content DIR" "$work/help.txt" && grep -q FINGERFIRE_ANALYTICS_URL "$work/help.txt" \
  || fail "--help does not list the options: $(cat "$work/help.txt")"
echo "headless run: ok"
