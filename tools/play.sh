#!/usr/bin/env bash
# Starts the game in a window, or explains how to run it without one.
set -euo pipefail
binary=$1
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "sling: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it headless instead, for example:" >&2
  echo "  $binary --headless --frames 600 --trace trace.jsonl" >&2
  echo "  $binary --help" >&2
  echo "or draw a picture on a virtual display:" >&2
  echo "  xvfb-run -a $binary --screenshot shot.png --frames 60" >&2
  exit 1
fi
exec "$binary"
