#!/usr/bin/env bash
# Draws every bundled level in its first aiming pose: build/screenshots/Level_N.png.
# Usage: tools/level-screenshots.sh BINARY [FRAMES]; needs a display or xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$1
frames=${2:-420}  # the walk to the first station and the aiming pose take about 6 s [Units: frames of 1/60 s]
out=build/screenshots
mkdir -p "$out"
start=$(mktemp)
trap 'rm -f "$start"' EXIT
echo "at 0.2 call KorvBaseManager.GetLastLevel false" >"$start"
run=("$binary")
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  run=(xvfb-run -a -s "-screen 0 540x960x24" "$binary")
fi
for level in data/Levels/Level_*.json; do
  n=${level##*/Level_}
  n=${n%.json}
  "${run[@]}" --screenshot "$out/Level_$n.png" --frames "$frames" --script "$start" --prefs :memory: --level "$n" \
    >/dev/null
  echo "$out/Level_$n.png"
done
