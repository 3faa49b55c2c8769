#!/usr/bin/env bash
# One game per data folder: while a game runs on a folder, a second one on it says so in one
# error line and exits 1 before it plays; a design run (progress in memory) may run
# beside it; once the first game is gone the folder is free again.
set -euo pipefail
game="$1"
work="$(mktemp -d)"
first=""
trap '[ -n "$first" ] && kill "$first" 2> /dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
data="$work/data"

"$game" --headless --frames 1 --data-dir "$data" 2> /dev/null || fail "could not make a store"
"$game" --headless --frames 1000000000 --data-dir "$data" 2> "$work/first.txt" &
first=$!
# Held once the kernel lists the first game's lock on the folder's lock file. Watched in
# /proc/locks rather than tried with flock(1): a try takes the lock for an instant, and a game
# starting in that instant would find it taken and end. The first game may still be loading
# once it holds it, as a second player's would be.
held_by_first() {
  [ -e "$data/fingerfire.lock" ] || return 1
  local inode
  inode="$(stat -c %i "$data/fingerfire.lock")"
  grep -Eq "^[0-9]+: FLOCK +ADVISORY +WRITE +$first +[0-9a-f]+:[0-9a-f]+:$inode " /proc/locks
}
for _ in $(seq 600); do  # up to 30 s: a loaded machine starts slowly
  held_by_first && break
  kill -0 "$first" 2> /dev/null || fail "the first game ended: $(cat "$work/first.txt")"
  sleep 0.05
done
held_by_first || fail "the first game took no lock on its data folder"

set +e
"$game" --headless --frames 10 --data-dir "$data" 2> "$work/second.txt"
status=$?
set -e
[ "$status" = 1 ] || fail "the second game gave status $status: $(cat "$work/second.txt")"
[ "$(grep -c '^\[error\]' "$work/second.txt")" = 1 ] || fail "not one error line: $(cat "$work/second.txt")"
grep -q "^\[error\] Another fingerfire is already running on the data folder $data; close it first$" \
  "$work/second.txt" || fail "the error does not say why: $(cat "$work/second.txt")"
if grep -q '^\[info\] Played ' "$work/second.txt"; then fail "the second game played"; fi

# In its window the line stays on screen until dismissed or its time is up, then status 1.
if SDL_VIDEODRIVER=offscreen timeout 60 "$game" --frames 10 --data-dir "$data" 2> "$work/window.txt"; then
  fail "the second game in a window ran: $(cat "$work/window.txt")"
elif ! grep -q 'Cannot open the game window' "$work/window.txt"; then
  grep -q "^\[error\] Another fingerfire is already running on the data folder $data" "$work/window.txt" \
    || fail "the window's game did not say why: $(cat "$work/window.txt")"
fi

# A design run keeps its progress in memory: it needs no lock and plays beside the game.
echo '{ "name": "Mine", "children": [ { "name": "Gate" } ] }' > "$work/mine.json"
"$game" --headless --frames 10 --data-dir "$data" --level "$work/mine.json" 2> "$work/design.txt" \
  || fail "the design run beside a game failed: $(cat "$work/design.txt")"

kill -0 "$first" 2> /dev/null || fail "the first game did not run on: $(cat "$work/first.txt")"
kill "$first"
wait "$first" || true
first=""
# Once the game is gone (killed, here) the folder is free again.
"$game" --headless --frames 10 --data-dir "$data" 2> "$work/third.txt" \
  || fail "the folder stayed locked after the game ended: $(cat "$work/third.txt")"
echo "data lock: ok"
