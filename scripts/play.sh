#!/usr/bin/env bash
# Installs, builds and plays fingerfire. Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/"${PRESET:-default}"/app/fingerfire "$@"
