#!/usr/bin/env bash
# Draws every level in its first aiming pose, 540x960: build/screenshots/Level_N.png, and a contact
# sheet of them all, build/screenshots/sheet.png.
# Usage: tools/level-screenshots.sh BINARY [--data DIR] [FRAMES]; the bundled levels, or with
# --data those of DIR/Levels played over the bundled data. Needs a display or xvfb-run, and montage.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$1
shift
data=()
levels=data/Levels
if [[ "${1:-}" == --data ]]; then
  if [[ $# -lt 2 || ! -d "$2/Levels" ]]; then
    echo "level-screenshots: --data needs a folder with a Levels folder in it" >&2
    exit 2
  fi
  data=(--data "$2")
  levels=$2/Levels
  shift 2
fi
frames=${1:-420}  # the walk to the first station and the aiming pose take about 6 s [Units: frames of 1/60 s]
out=build/screenshots
mkdir -p "$out"
start=$(mktemp)
trap 'rm -f "$start"' EXIT
echo "at 0.2 call KorvBaseManager.GetLastLevel false" >"$start"
run=("$binary")
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  # Taller than the window: a window that would not fit is shrunk.
  run=(xvfb-run -a -s "-screen 0 1280x1280x24" "$binary")
fi
pictures=()
for n in $(ls "$levels" | sed -n 's/^Level_\([0-9]*\)\.json$/\1/p' | sort -n); do
  "${run[@]}" "${data[@]}" --screenshot "$out/Level_$n.png" --frames "$frames" --script "$start" --prefs :memory: \
    --level "$n" >/dev/null
  echo "$out/Level_$n.png"
  pictures+=("$out/Level_$n.png")
done
[[ ${#pictures[@]} -gt 0 ]] || { echo "level-screenshots: no Level_N.json in $levels" >&2; exit 1; }
montage -font DejaVu-Sans -label '%t' "${pictures[@]}" -tile 5x -geometry 216x384+4+4 "$out/sheet.png"
echo "$out/sheet.png"
