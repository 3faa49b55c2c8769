#!/usr/bin/env bash
# The game in its window (on SDL's offscreen driver, so no display is needed): it plays in real
# time for the frames asked and exits 0; with no display at all it says so and points at
# --headless.
set -euo pipefail
game="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start=$(date +%s%N)
if ! SDL_VIDEODRIVER=offscreen timeout 120 "$game" --frames 30 --data-dir "$work/data" 2> "$work/log.txt"; then
  if grep -q 'Cannot open the game window' "$work/log.txt"; then
    echo "SKIP: no GL context ($(grep 'Cannot open the game window' "$work/log.txt"))"
    exit 0
  fi
  fail "the window run did not exit 0: $(cat "$work/log.txt")"
fi
grep -q '^\[info\] Played 30 frames; level 0' "$work/log.txt" || fail "not 30 frames of play: $(cat "$work/log.txt")"
if grep -q '^\[error\]' "$work/log.txt"; then fail "error lines: $(grep '^\[error\]' "$work/log.txt")"; fi
# Real time, held to the frame rate: 30 frames of play cannot pass in less than half a second.
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed_ms" -ge 450 ] || fail "30 frames in ${elapsed_ms} ms: the frame limiter does not hold"

# No display and no driver asked for: one error line naming the way out, status 1. (A machine
# whose console SDL can draw on directly does have a display: nothing to check there.)
if env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=/nonexistent \
  "$game" --frames 30 --data-dir "$work/data2" 2> "$work/log2.txt"; then
  echo "window run: ok (a console display was found)"
  exit 0
fi
[ "$(grep -c '^\[error\]' "$work/log2.txt")" = 1 ] || fail "not one error line: $(cat "$work/log2.txt")"
grep -q '^\[error\] Cannot open the game window: .*--headless' "$work/log2.txt" \
  || fail "the error does not point at --headless: $(cat "$work/log2.txt")"
echo "window run: ok"
