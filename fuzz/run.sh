#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each with libFuzzer (clang), starting from the seed corpus.
#   bash fuzz/run.sh 60
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is needed for libFuzzer; installing clang"
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y --no-install-recommends clang; else sudo apt-get install -y --no-install-recommends clang; fi
fi
bash scripts/install-deps.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DFINGERFIRE_FUZZ=ON -DFINGERFIRE_BUILD_TESTS=OFF -DFINGERFIRE_BUILD_BENCH=OFF -DFINGERFIRE_WERROR=OFF
cmake --build build/fuzz -j "$(nproc)" --target $(for t in fuzz/corpus/*/; do printf 'fuzz_%s ' "$(basename "$t")"; done)
for corpus in fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  work="build/fuzz/corpus-$name"
  mkdir -p "$work"
  echo "fuzz: $name for ${SECONDS_EACH}s"
  ./build/fuzz/fuzz/fuzz_"$name" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 "$work" "$corpus"
done
echo "fuzz: no crash found"
