#!/usr/bin/env bash
# The screenshot run as a user gives it: a hidden window on SDL's offscreen driver, a PNG of the
# window's size after 30 frames of play, and the same picture from the same command.
set -euo pipefail
game="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export SDL_VIDEODRIVER=offscreen

shoot() {  # shoot OUT DATA [more options]
  local out="$1" data="$2"
  shift 2
  timeout 120 "$game" --screenshot "$out" --frames 30 --data-dir "$data" --seed 7 "$@" 2> "$work/log.txt"
}

if ! shoot "$work/out.png" "$work/data"; then
  if grep -q 'Cannot make a GL context' "$work/log.txt"; then
    echo "SKIP: no GL context ($(grep 'Cannot make a GL context' "$work/log.txt"))"
    exit 0
  fi
  fail "the screenshot run did not exit 0: $(cat "$work/log.txt")"
fi
[ -f "$work/out.png" ] || fail "no PNG written: $(cat "$work/log.txt")"
grep -q "^\[info\] Saved the screenshot $work/out.png$" "$work/log.txt" || fail "no saved line: $(cat "$work/log.txt")"
if grep -q '^\[error\]' "$work/log.txt"; then fail "error lines: $(grep '^\[error\]' "$work/log.txt")"; fi
grep -q 'Played 30 frames' "$work/log.txt" || fail "not 30 frames of play: $(cat "$work/log.txt")"
problem="$(python3 "$here/png_check.py" "$work/out.png" 540 960)" || fail "$problem"

# The fixed step makes the picture reproducible (a fresh data folder: the same stored progress).
shoot "$work/again.png" "$work/data2" || fail "the second screenshot run failed: $(cat "$work/log.txt")"
cmp -s "$work/out.png" "$work/again.png" || fail "the same command gave another picture"

# A PNG that cannot be written is an error line and status 1, not a crash.
if shoot "$work/no/such/dir/out.png" "$work/data3"; then fail "an unwritable PNG path was accepted"; fi
grep -q '^\[error\]' "$work/log.txt" || fail "no error line for the unwritable PNG: $(cat "$work/log.txt")"
echo "screenshot run: ok"
