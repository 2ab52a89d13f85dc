#!/usr/bin/env bash
# The bot plays many levels in one run of the sanitizer build (the numbering wraps round):
# no error may come up, and memory at the end must stay within a few MiB of memory after the
# first pass through the shipped levels. tools/soak.sh [LEVELS], default 100.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-100}
allowed_growth_mib=${SOAK_GROWTH_MIB:-8}
jobs=${JOBS:-$(nproc)}
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target sling >/dev/null
shipped=0
while [ -f "data/Levels/Level_$((shipped + 1)).json" ]; do shipped=$((shipped + 1)); done
trace=build/asan/soak.jsonl
echo "== soak: the bot plays $count levels ($shipped shipped) in the sanitizer build"
status=0
# A small quarantine: the sanitizer otherwise holds freed memory back, which reads as growth.
ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=4 build/asan/app/sling --headless --autoplay --levels "1-$count" --prefs :memory: \
  --trace "$trace" 2>build/asan/soak.log || status=$?
errors=$(grep -c '"kind":"error"' "$trace" || true)
first=$(grep '"kind":"autoplay"' "$trace" | grep '"won":true' | sed -n "${shipped}p" | sed 's/.*"memory_mib":\([0-9.]*\).*/\1/')
last=$(grep '"kind":"autoplay"' "$trace" | tail -n 1 | sed 's/.*"memory_mib":\([0-9.]*\).*/\1/')
won=$(grep '"kind":"autoplay"' "$trace" | grep -c '"won":true' || true)
echo "soak: $won of $count levels won; $errors errors; memory after the first pass ${first:-?} MiB, at the end ${last:-?} MiB"
[ "$status" -eq 0 ] || { tail -n 20 build/asan/soak.log; echo "soak: the run failed (exit $status)"; exit 1; }
[ "$errors" -eq 0 ] || { echo "soak: errors in the trace"; exit 1; }
if [ -n "$first" ] && [ -n "$last" ] && [ "$count" -gt "$shipped" ]; then
  awk -v a="$first" -v b="$last" -v g="$allowed_growth_mib" 'BEGIN { exit !(b - a <= g) }' ||
    { echo "soak: memory grew by more than $allowed_growth_mib MiB"; exit 1; }
fi
