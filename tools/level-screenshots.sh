#!/usr/bin/env bash
# Draws every bundled level in its first aiming pose, build/screenshots/Level_N.png at 540x960, and a
# contact sheet of them all, build/screenshots/sheet.png.
# Usage: tools/level-screenshots.sh BINARY [FRAMES]; needs a display or xvfb-run, and montage.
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
  # A screen twice the window's size: the game shrinks a window that would not fit one.
  run=(xvfb-run -a -s "-screen 0 1080x1920x24" "$binary")
fi
pictures=()
for n in $(ls data/Levels/Level_*.json | sed 's/.*Level_\([0-9]*\)\.json/\1/' | sort -n); do
  "${run[@]}" --screenshot "$out/Level_$n.png" --frames "$frames" --script "$start" --prefs :memory: --level "$n" \
    >/dev/null
  echo "$out/Level_$n.png"
  pictures+=("$out/Level_$n.png")
done
montage -font DejaVu-Sans -label '%t' "${pictures[@]}" -tile 5x -geometry 216x384+4+4 "$out/sheet.png"
echo "$out/sheet.png"
