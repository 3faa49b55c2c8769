#!/usr/bin/env bash
# Installs what the browser build needs, builds it (the web preset, in build/web) and serves the
# game on http://127.0.0.1:8080 (PORT=N for another port) until Ctrl-C.
#   bash scripts/web.sh          build and serve
#   bash scripts/web.sh --test   build and run the page's tests in headless Chromium instead
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-serve}"
case "$mode" in
  serve | --test) ;;
  *) echo "usage: bash scripts/web.sh [--test]" >&2; exit 2 ;;
esac

bash scripts/web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
page="$(cat build/web/web-page.txt)"

if [ "$mode" = --test ]; then
  # The tests drive Debian's chromium from Debian's python3.
  bash scripts/install-deps.sh chromium python3-websocket python3-pil
  exec ctest --test-dir build/web -L web -j "$(nproc)" --output-on-failure
fi
exec /usr/bin/python3 tests/web/servers.py "$(dirname "$page")" --page "$(basename "$page")" \
  --port "${PORT:-8080}"
