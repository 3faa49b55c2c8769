#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each with libFuzzer (clang), starting from its seed corpus
# (fuzz/corpus/NAME). Inputs that grow the coverage collect in BUILD/corpus-NAME; a crash stops the
# run and leaves its input in BUILD/crash-NAME-*; replay it with BUILD/fuzz/fuzz_NAME FILE.
#   bash fuzz/run.sh 60
#   FUZZ_BUILD=/tmp/fuzz FUZZ_JOBS=2 bash fuzz/run.sh 30
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
BUILD="${FUZZ_BUILD:-build/fuzz}"
JOBS="${FUZZ_JOBS:-$(nproc)}"
case "$SECONDS_EACH" in '' | *[!0-9]*) echo "usage: bash fuzz/run.sh SECONDS" >&2; exit 2 ;; esac

# Only fuzzing needs clang and its runtime libraries (libFuzzer, the sanitizers).
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" \
  || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "fuzz: installing ${need[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi
bash scripts/install-deps.sh

targets=()
for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DFINGERFIRE_FUZZ=ON -DFINGERFIRE_BUILD_TESTS=OFF -DFINGERFIRE_BUILD_BENCH=OFF -DFINGERFIRE_WERROR=OFF
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]/#/fuzz_}"

for name in "${targets[@]}"; do
  work="$BUILD/corpus-$name"
  mkdir -p "$work"
  echo "fuzz: $name for ${SECONDS_EACH}s"
  "$BUILD/fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$BUILD/crash-$name-" \
    "$work" "fuzz/corpus/$name"
done
echo "fuzz: no crash found in ${#targets[@]} targets (${targets[*]})"
