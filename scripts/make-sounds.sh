#!/usr/bin/env bash
# Makes the game's sounds in content/sounds with SoX's synthesiser (Debian's `sox`): no recorded
# material, nothing downloaded. The files are committed; run this only to change a sound:
#   bash scripts/make-sounds.sh            # writes content/sounds/*.wav
#   bash scripts/make-sounds.sh --check    # makes them in a scratch folder and compares
# Output is mono, 22,050 Hz, 16-bit WAV. -R (repeatable: fixed seeds, no time stamps) and
# --no-dither make every run byte-identical, noise included.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v sox >/dev/null 2>&1; then
  echo "make-sounds: needs SoX (apt-get install sox)" >&2
  exit 1
fi

check=0
if [ "${1:-}" = "--check" ]; then check=1; fi
out=content/sounds
if [ "$check" -eq 1 ]; then out=$(mktemp -d); fi
scratch=$(mktemp -d)
cleanup() {
  rm -rf "$scratch"
  if [ "$check" -eq 1 ]; then rm -rf "$out"; fi
}
trap cleanup EXIT
mkdir -p "$out"

# tone NAME LENGTH SYNTH-ARGS... [-- EFFECTS...]: one synthesised part into the scratch folder.
tone() {
  local name=$1 length=$2
  shift 2
  local synth=() effects=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do synth+=("$1"); shift; done
  if [ $# -gt 0 ]; then shift; effects=("$@"); fi
  sox -R --no-dither -n -r 22050 -b 16 -c 1 "$scratch/$name.wav" synth "$length" "${synth[@]}" "${effects[@]}"
}

# finish NAME PEAK-DB PARTS...: the parts one after another, normalised to the peak, as NAME.wav.
finish() {
  local name=$1 gain=$2
  shift 2
  local parts=()
  for part in "$@"; do parts+=("$scratch/$part.wav"); done
  sox -R --no-dither "${parts[@]}" -r 22050 -b 16 -c 1 "$out/$name.wav" norm "$gain"
}

# Nail fired: a soft, short downward flick (it comes in bursts; quiet in the bank, too).
tone fire 0.07 sine 1500-600 -- fade q 0.003 0.07 0.06
finish nail_fire -8 fire

# Nail hits a balloon: a dull tick, low and quick.
tone hit 0.06 triangle 320-120 -- fade q 0.001 0.06 0.05 lowpass 1800
finish hit -4 hit

# Balloon pop: a bright blip over a burst of noise; the game raises its pitch in quick runs.
tone popnoise 0.05 whitenoise -- vol 0.6 highpass 1200 fade q 0.001 0.05 0.045
tone popblip 0.09 sine 700-1400 -- fade q 0.002 0.09 0.08
sox -R --no-dither -m "$scratch/popnoise.wav" "$scratch/popblip.wav" "$scratch/pop.wav"
finish pop -2 pop

# Gate gain: three quick rising notes (C6, E6, G6).
tone gain1 0.07 sine 1046.5 -- fade q 0.005 0.07 0.03
tone gain2 0.07 sine 1318.5 -- fade q 0.005 0.07 0.03
tone gain3 0.16 sine 1568.0 -- fade q 0.005 0.16 0.12
finish gate_gain -3 gain1 gain2 gain3

# Gate loss: two falling buzzy notes.
tone loss1 0.10 square 392 -- lowpass 1500 fade q 0.005 0.10 0.03
tone loss2 0.22 square 330-260 -- lowpass 1200 fade q 0.005 0.22 0.18
finish gate_loss -5 loss1 loss2

# Money picked up: the two-note chime (B5 then E6).
tone coin1 0.06 square 987.8 -- lowpass 4000 fade q 0.002 0.06 0.01
tone coin2 0.22 square 1318.5 -- lowpass 4000 fade q 0.002 0.22 0.2
finish coin -6 coin1 coin2

# A finger opens: a plucked string.
tone open 0.25 pluck 523.25 -- fade q 0.002 0.25 0.2
finish finger_open -3 open

# Button tap: a short click.
tone tap 0.03 sine 1800 -- fade q 0.001 0.03 0.028
finish tap -4 tap

# Win: a rising major arpeggio ending on a held note.
tone win1 0.10 triangle 523.25 -- fade q 0.005 0.10 0.02
tone win2 0.10 triangle 659.25 -- fade q 0.005 0.10 0.02
tone win3 0.10 triangle 783.99 -- fade q 0.005 0.10 0.02
tone win4 0.45 triangle 1046.5 -- tremolo 6 30 fade q 0.005 0.45 0.35
finish win -2 win1 win2 win3 win4

# Lose: a slow falling minor line.
tone lose1 0.18 triangle 392.0 -- fade q 0.005 0.18 0.04
tone lose2 0.18 triangle 311.1 -- fade q 0.005 0.18 0.04
tone lose3 0.50 triangle 261.6-220 -- fade q 0.005 0.50 0.4
finish lose -3 lose1 lose2 lose3

if [ "$check" -eq 1 ]; then
  status=0
  for made in "$out"/*.wav; do
    if ! cmp -s "$made" "content/sounds/$(basename "$made")"; then
      echo "make-sounds: content/sounds/$(basename "$made") differs from what the script makes" >&2
      status=1
    fi
  done
  [ "$status" -eq 0 ] && echo "make-sounds: every sound matches the script"
  exit "$status"
fi
echo "make-sounds: wrote $(ls "$out"/*.wav | wc -l) sounds to $out ($(du -cb "$out"/*.wav | tail -1 | cut -f1) bytes)"
