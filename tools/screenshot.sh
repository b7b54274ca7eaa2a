#!/usr/bin/env bash
# Plays a few turns of the real game in a virtual X server and captures the window
# while a command is being typed: docs/screenshot.png, the README's picture.
#   tools/screenshot.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
tools/install-deps.sh xdotool imagemagick
cmake -G Ninja -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target ravok >/dev/null

play() {
  build/ravok &
  local game=$! window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --name '^Untitled$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "screenshot: the game window did not open" >&2; kill $game; return 1; }
  # Without a window manager the window sits at (-1,-1), a pixel off the screen.
  xdotool windowmove --sync "$window" 0 0
  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool key space
  sleep 0.5
  for move in s w s; do
    xdotool type --delay 60 "$move"
    xdotool key Return
    sleep 0.5
  done
  xdotool type --delay 120 "go sou"
  sleep 0.3
  import -window "$window" "$out"
  xdotool key ctrl+Pause  # Break ends the game
  wait $game
}

if [ -n "${RAVOK_SCREENSHOT_INNER:-}" ]; then
  play
else
  RAVOK_SCREENSHOT_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$out"
  echo "wrote $out"
fi
