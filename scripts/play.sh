#!/usr/bin/env bash
# Installs what the game needs, builds it, and opens it in its window. Extra arguments go to the
# game (try --help; --headless plays without a window).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${PRESET:-default}"
bash scripts/install-deps.sh
cmake --preset "$PRESET" > /dev/null
# Only the game: the tests and benchmarks are scripts/test.sh's business.
cmake --build --preset "$PRESET" -j "$(nproc)" --target fingerfire
exec ./build/"$PRESET"/app/fingerfire "$@"
