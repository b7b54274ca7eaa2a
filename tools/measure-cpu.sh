#!/usr/bin/env bash
# Measures the CPU share of the real game while it waits, under a private Xvfb: first at
# the introduction (waiting for its key), then at the command prompt (the countdown
# running), each over SECONDS (default 10), for the whole process and for each thread.
#   tools/measure-cpu.sh [SECONDS] [BINARY]
# BINARY defaults to build/ravok, which is built first when it is missing.
set -euo pipefail
seconds=${1:-10}
binary=build/ravok
[ $# -lt 2 ] || binary=$(realpath "$2")  # given from the caller's folder
cd "$(dirname "$0")/.."

if [ -z "${RAVOK_MEASURE_INNER:-}" ]; then
  tools/install-deps.sh xdotool >/dev/null
  if [ "$binary" = build/ravok ] && [ ! -x build/ravok ]; then
    cmake -G Ninja -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build --target ravok >/dev/null
  fi
  RAVOK_MEASURE_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    "$0" "$seconds" "$binary"
fi

ticks=$(getconf CLK_TCK)

# "TID NAME TICKS" for every thread of the game, then "all process TICKS". utime+stime:
# the kernel scales their sum to the exact run time, so only the tick rounds it.
sample() {
  local task name
  for task in /proc/"$game"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    awk -v t="${task##*/}" -v n="$name" '{ sub(/^.*\) /, ""); print t, n, $12 + $13 }' \
      "$task/stat" 2>/dev/null || true
  done
  awk '{ sub(/^.*\) /, ""); print "all", "process", $12 + $13 }' /proc/"$game"/stat
}

# Prints the shares between two samples taken $2 seconds apart.
report() {
  local state=$1 elapsed=$2 before=$3 after=$4
  echo "== $state: CPU over ${elapsed} s (% of one core), load average $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v s="$elapsed" -v t="$ticks" -v pid="$game" '
    NR == FNR { start[$1] = $3; next }
    {
      share = 100 * ($3 - ($1 in start ? start[$1] : 0)) / t / s
      role = $2
      if ($1 == pid) role = role " (window)"
      if ($1 == "all") { total = sprintf("  %-22s %6.1f", "whole process", share); next }
      printf "  %-16s %5s %6.1f\n", role, $1, share
    }
    END { print total }' <(echo "$before") <(echo "$after")
}

measure() {
  local state=$1 before after start end
  before=$(sample); start=$(date +%s.%N)
  sleep "$seconds"
  after=$(sample); end=$(date +%s.%N)
  report "$state" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')" \
    "$before" "$after"
}

"$binary" &
game=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name '^Untitled$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "measure-cpu: the game window did not open" >&2; kill "$game"; exit 1; }
# Without a window manager the window sits at (-1,-1), a pixel off the screen.
xdotool windowmove --sync "$window" 0 0
xdotool windowfocus --sync "$window"

sleep 3
measure "introduction (waiting for a key)"
xdotool key space
sleep 3
measure "command prompt (countdown running)"

xdotool key ctrl+Pause  # Break ends the game
for _ in $(seq 1 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
