#!/usr/bin/env bash
# The whole test suite: the layout check, the optimised build, the sanitizer build, a short soak of the bot,
# a short fuzz run of the data loader and the script parser, then the web page in a headless browser
# when the web's compiler and browser are installed (tools/install-deps.sh --web).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

echo "== format"
tools/check-format.sh

# The web page builds beside the native suites, in the time their single-threaded parts leave
# free (its libraries are built once into the user's cache folder); its browser tests run last.
web_pid=
if command -v em++ >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1; then
  web_start=$SECONDS
  mkdir -p build
  (JOBS=$jobs nice -n 10 tools/web-libs.sh && cmake --preset web >/dev/null &&
    nice -n 10 cmake --build --preset web -j "$jobs") >build/web-build.log 2>&1 &
  web_pid=$!
fi

for preset in release asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

# A short soak: the bot through a few more levels than are shipped, in the sanitizer build.
SOAK_LEVELS=${SOAK_LEVELS:-$(( $(ls data/Levels/Level_*.json | wc -l) + 2 ))}
JOBS=$jobs tools/soak.sh "$SOAK_LEVELS"

echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target scene_loader_fuzz script_parser_fuzz

# Runs one fuzz target for its share of the time over a corpus: name, seconds, seed files.
fuzz() {
  local target=$1 seconds=$2
  shift 2
  local corpus=build/fuzz/corpus-$target
  echo "== fuzz $target ($seconds s)"
  mkdir -p "$corpus"
  local seed
  for seed in "$@"; do cp "$seed" "$corpus/${seed//\//_}"; done
  build/fuzz/tests/"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/"$target"- "$corpus" 2>build/fuzz/"$target".log ||
    { tail -n 60 build/fuzz/"$target".log; echo "fuzz: $target failed on an input; see build/fuzz/"; exit 1; }
  grep -E '^stat::number_of_executed_units' build/fuzz/"$target".log || true
}

seconds=${FUZZ_SECONDS:-25}
fuzz scene_loader_fuzz $((seconds * 3 / 5)) tests/fuzz/corpus/*.json $(find data -name '*.json')
fuzz script_parser_fuzz $((seconds - seconds * 3 / 5)) tests/fuzz/corpus/scripts/*.txt

echo "== web"
if [[ -z $web_pid ]]; then
  echo "web: SKIPPED (no Emscripten or Chromium here; tools/install-deps.sh --web installs them)"
  exit 0
fi
wait "$web_pid" || { tail -n 40 build/web-build.log; echo "web: the page does not build; see build/web-build.log"; exit 1; }
tools/web-test.py build/web/page build/release/app/sling
echo "web: the page's build and tests took $((SECONDS - web_start)) s"
