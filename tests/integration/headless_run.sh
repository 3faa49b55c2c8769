#!/usr/bin/env bash
# The program as a user runs it: headless from the loading scene, a report written, progress
# kept in the data folder across runs, and a designer's level file played directly.
set -euo pipefail
game="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$game" --headless --frames 120 --data-dir "$work/data" --report "$work/report.json" 2> "$work/log.txt" \
  || fail "the headless run did not exit 0: $(cat "$work/log.txt")"
grep -q '"frames": 120' "$work/report.json" || fail "report has no frame count: $(cat "$work/report.json")"
grep -q '"name": "level01"' "$work/report.json" || fail "the first level was not played: $(cat "$work/report.json")"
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

# Bad arguments are refused with status 2 and the usage text.
if "$game" --frames ten 2> "$work/log4.txt"; then fail "a bad --frames was accepted"; fi
grep -q "takes a whole number" "$work/log4.txt" || fail "no clear refusal: $(cat "$work/log4.txt")"
echo "headless run: ok"
