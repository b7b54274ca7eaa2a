#!/usr/bin/env bash
# Measures how quickly the real game answers, under a private Xvfb: start-up (exec to the
# first 640x480 frame on screen, RUNS starts) and key to screen (a letter pressed at the
# prompt to its echo in the window, PRESSES presses). Builds what is missing first.
#   tools/measure-latency.sh [startup [RUNS]] [keys [PRESSES]]   (default: both, 10 and 200)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${RAVOK_MEASURE_INNER:-}" ]; then
  tools/install-deps.sh >/dev/null
  cmake -G Ninja -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target ravok ravok-latency >/dev/null
  [ $# -gt 0 ] || set -- startup 10 keys 200
  RAVOK_MEASURE_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    "$0" "$@"
fi

while [ $# -gt 0 ]; do
  what=$1
  shift
  count=""
  if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then count=$1; shift; fi
  case $what in
    startup) build/tools/latency/ravok-latency startup "${count:-10}" build/ravok ;;
    keys) build/tools/latency/ravok-latency keys "${count:-200}" build/ravok ;;
    *) echo "measure-latency: unknown measurement $what" >&2; exit 2 ;;
  esac
done
