#!/usr/bin/env bash
# Sound from the program: a headless run opens no audio device unless asked (--audio); asked, on
# SDL's disk driver (which writes the mix to a file in place of a sound card), the game's sounds
# reach the file.
set -euo pipefail
game="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The disk driver would make its file as soon as anything opened a device.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/quiet.raw" \
  "$game" --headless --autoplay --frames 120 --data-dir "$work/quiet" 2> "$work/quiet.txt" \
  || fail "the silent run did not exit 0: $(cat "$work/quiet.txt")"
[ ! -e "$work/quiet.raw" ] || fail "a headless run opened the audio device without --audio"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/mix.raw" \
  "$game" --headless --autoplay --audio --frames 600 --data-dir "$work/loud" 2> "$work/loud.txt" \
  || fail "the run with sound did not exit 0: $(cat "$work/loud.txt")"
grep -q "^\[info\] Sound through SDL's disk audio driver$" "$work/loud.txt" \
  || fail "no line says where the sound went: $(cat "$work/loud.txt")"
if grep -q '^\[error\]' "$work/loud.txt"; then fail "error lines: $(grep '^\[error\]' "$work/loud.txt")"; fi
[ -s "$work/mix.raw" ] || fail "the disk driver wrote nothing"
# 16-bit samples: some of them well above the noise floor.
loud=$(od -An -v -t d2 "$work/mix.raw" |
  awk '{ for (i = 1; i <= NF; i++) if ($i > 1000 || $i < -1000) n++ } END { print n + 0 }')
[ "$loud" -gt 0 ] || fail "the mix is silent"
echo "audio run: ok"
