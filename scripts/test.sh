#!/usr/bin/env bash
# Installs, builds and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --preset "${PRESET:-default}" -j "$(nproc)"
