#!/usr/bin/env bash
# Plays the golden runs and compares their traces with the committed ones in tests/golden/:
# the bot through bundled levels with a fixed seed, and the scripts in tests/golden/scripts/.
# A run is a function of its data, script and seed, so any difference is a change of behaviour.
#
#   tools/golden-traces.sh SLING           a few levels and every script (make test)
#   tools/golden-traces.sh SLING --all     every bundled level and every script
#   tools/golden-traces.sh SLING --update  writes the traces anew (all of them)
#
# Memory figures are masked: they differ between runs and machines.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sling=$(realpath "$1")
shift
mode=quick
for arg in "$@"; do
  case "$arg" in
    --all) mode=all ;;
    --update) mode=update ;;
    *) echo "golden-traces: unknown option $arg" >&2; exit 2 ;;
  esac
done

golden="$root/tests/golden"
seed=7
script_frames=600
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

levels=$(ls "$root"/data/Levels/Level_*.json | wc -l)
if [[ $mode == quick ]]; then
  plan=(1 $(( (levels + 1) / 2 )) "$levels")
else
  plan=($(seq 1 "$levels"))
fi

# Runs one case into $scratch/NAME.jsonl, memory masked.
run() {
  local name=$1
  shift
  (cd "$scratch" && "$sling" --headless --prefs :memory: --seed "$seed" --trace "$name.raw" "$@" >/dev/null 2>&1) || true
  sed -E 's/"memory_mib":[0-9.e+-]+/"memory_mib":0/; s/, [0-9.]+ MiB\)/, MiB)/' "$scratch/$name.raw" >"$scratch/$name.jsonl"
}

cases=()
for level in "${plan[@]}"; do
  run "bot_level_$level" --autoplay --levels "$level-$level"
  cases+=("bot_level_$level")
done
for script in "$golden"/scripts/*.txt; do
  name=script_$(basename "$script" .txt)
  run "$name" --frames "$script_frames" --script "$script"
  cases+=("$name")
done

failed=0
for name in "${cases[@]}"; do
  if [[ $mode == update ]]; then
    cp "$scratch/$name.jsonl" "$golden/$name.jsonl"
  elif ! cmp -s "$scratch/$name.jsonl" "$golden/$name.jsonl"; then
    echo "golden-traces: $name differs from tests/golden/$name.jsonl:"
    diff "$golden/$name.jsonl" "$scratch/$name.jsonl" | head -n 20 || true
    failed=1
  fi
done
[[ $mode == update ]] && echo "golden-traces: wrote ${#cases[@]} traces to tests/golden/"
[[ $failed == 0 && $mode != update ]] && echo "golden-traces: ${#cases[@]} runs match their traces"
exit "$failed"
