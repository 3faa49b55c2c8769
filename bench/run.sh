#!/usr/bin/env bash
# Builds the default preset, runs the benchmarks and the game's own measured runs, and prints one
# table: each figure next to the same work done by a minimal hand-written baseline, and the ratio.
# What the figures mean: bench/README.md.
#   bash bench/run.sh            everything (a few minutes)
#   QUICK=1 bash bench/run.sh    fewer repetitions and a 10-level memory run
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
build="build/${PRESET:-default}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "bench: playing each shipped level, and a 12-level run, with the autopilot..." >&2
python3 bench/table.py --game "$build/app/fingerfire" --content content --record "$work/runs"

echo "bench: running the benchmarks (fingerfire_bench)..." >&2
FINGERFIRE_BENCH_RUNS="$work/runs" "$build/bench/fingerfire_bench" --benchmark_format=json \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null 2>"$work/bench.err" || {
  cat "$work/bench.err" >&2
  exit 1
}

echo "bench: replaying the recorded runs..." >&2
python3 bench/table.py --game "$build/app/fingerfire" --content content --runs "$work/runs" \
  --bench "$work/bench.json" --work "$work" ${QUICK:+--quick}
