#!/usr/bin/env bash
# The game away from its build tree: installed to a prefix, it finds its content next to itself
# and plays headless from another folder; --content and FINGERFIRE_CONTENT come first, and a
# copied checkout's build plays the copy's content, not the original's.
set -euo pipefail
cmake_command="$1"
build="$2"
source="$3"
game="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# content_line LOG: the folder the run said its content came from.
content_line() { sed -n 's/^\[info\] Content from //p' "$1"; }
unset FINGERFIRE_CONTENT

"$cmake_command" --install "$build" --prefix "$work/prefix" > "$work/install.txt" 2>&1 \
  || fail "cmake --install failed: $(tail -5 "$work/install.txt")"
for file in bin/fingerfire bin/fingerfire-tools share/fingerfire/content/build.json \
    share/fingerfire/content/levels/level_01.json share/doc/fingerfire/README.md \
    share/doc/fingerfire/licenses/libcli11-dev share/doc/fingerfire/licenses/libimgui-dev; do
  [ -e "$work/prefix/$file" ] || fail "not installed: $file"
done

# From an unrelated folder, with nothing pointing at the content: the installed layout is found.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
installed="$work/prefix/bin/fingerfire"
"$installed" --headless --autoplay --frames 400 --data-dir "$work/data" --report "$work/report.json" \
  2> "$work/log.txt" || fail "the installed game did not run: $(tail -5 "$work/log.txt")"
[ "$(content_line "$work/log.txt")" = "$work/prefix/share/fingerfire/content" ] \
  || fail "the installed game did not use its own content: $(head -3 "$work/log.txt")"
grep -q '"name": "level_01"' "$work/report.json" || fail "no level played: $(cat "$work/report.json")"
if grep -q '^\[error\]' "$work/log.txt"; then fail "error lines: $(grep '^\[error\]' "$work/log.txt")"; fi

# A level file of the installed content, as a designer would name it.
"$installed" --headless --frames 60 --data-dir "$work/data2" \
  --level "$work/prefix/share/fingerfire/content/levels/level_02.json" 2> "$work/log2.txt" \
  || fail "the installed game did not play a level file: $(tail -5 "$work/log2.txt")"
grep -q '^\[info\] Playing the level file ' "$work/log2.txt" || fail "level not placed: $(cat "$work/log2.txt")"

# The variable beats the guess, --content beats the variable, and a wrong folder asked for is an
# error (status 1), never a fallback.
cp -r "$work/prefix/share/fingerfire/content" "$work/other"
FINGERFIRE_CONTENT="$work/other" "$installed" --headless --frames 1 --data-dir "$work/d3" 2> "$work/log3.txt" \
  || fail "the run with FINGERFIRE_CONTENT failed: $(tail -3 "$work/log3.txt")"
[ "$(content_line "$work/log3.txt")" = "$work/other" ] || fail "FINGERFIRE_CONTENT not used: $(head -3 "$work/log3.txt")"
FINGERFIRE_CONTENT="$work/nowhere" "$installed" --headless --frames 1 --data-dir "$work/d4" \
  --content "$work/other" 2> "$work/log4.txt" || fail "the run with --content failed: $(tail -3 "$work/log4.txt")"
[ "$(content_line "$work/log4.txt")" = "$work/other" ] || fail "--content did not win: $(head -3 "$work/log4.txt")"
if "$installed" --headless --frames 1 --data-dir "$work/d5" --content "$work/elsewhere" 2> "$work/log5.txt"; then
  fail "a --content folder without content was accepted"
fi
grep -q "^\[error\] --content $work/elsewhere: not a content folder" "$work/log5.txt" \
  || fail "no error naming the folder: $(cat "$work/log5.txt")"

# A copy of the checkout with its build: the copied program plays the copy's content. (Only
# where the build folder is inside the checkout, as the presets put it.)
case "$game" in
  "$source"/*)
    relative="${game#"$source"/}"
    mkdir -p "$work/copy/$(dirname "$relative")"
    cp "$game" "$work/copy/$relative"
    cp -r "$source/content" "$work/copy/content"
    "$work/copy/$relative" --headless --frames 1 --data-dir "$work/d6" 2> "$work/log6.txt" \
      || fail "the copied build did not run: $(tail -3 "$work/log6.txt")"
    [ "$(content_line "$work/log6.txt")" = "$work/copy/content" ] \
      || fail "the copied build did not use the copy's content: $(head -3 "$work/log6.txt")"
    ;;
  *) echo "(the build folder is outside the checkout: no copied-checkout check)" ;;
esac
echo "install run: ok"
