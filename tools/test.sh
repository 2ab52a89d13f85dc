#!/usr/bin/env bash
# The whole test suite: the optimised build, the sanitizer build, then a short fuzz run of
# the data loader.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

for preset in release asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target scene_loader_fuzz
echo "== fuzz run (${FUZZ_SECONDS:-25} s)"
corpus=build/fuzz/corpus
mkdir -p "$corpus"
cp tests/fuzz/corpus/*.json "$corpus"/
find data -name '*.json' -exec cp {} "$corpus"/ \;
build/fuzz/tests/scene_loader_fuzz -max_total_time="${FUZZ_SECONDS:-25}" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz/ "$corpus" 2>build/fuzz/fuzz.log ||
  { tail -n 60 build/fuzz/fuzz.log; echo "fuzz: the loader failed on an input; see build/fuzz/"; exit 1; }
grep -E '^stat::number_of_executed_units' build/fuzz/fuzz.log || true
