#!/usr/bin/env bash
# Measures the Linux game and the Windows game under Wine side by side, in one run on one
# private Xvfb: processor use at the introduction and at the prompt (for Wine the game's
# process and the Wine server together), how often the countdown changes on the screen,
# key to echo, and start-up to the introduction on the screen (the Wine server already
# running, as it is for a player who played before). Builds what is missing first.
#   tools/measure-windows.sh [SECONDS] [PRESSES] [STARTS]   (defaults 10, 200, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
presses=${2:-200}
starts=${3:-10}

if [ -z "${RAVOK_MEASURE_INNER:-}" ]; then
  tools/install-deps.sh xdotool wine wine64 fonts-wine >/dev/null
  cmake -G Ninja -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target ravok ravok-latency >/dev/null
  [ -f build-windows/ravok.exe ] || tools/build-windows.sh --game-only
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  export WINEPREFIX=$home/prefix
  # Wine's server keeps its socket in a folder of TMPDIR that outlives it.
  mkdir -p "$home/tmp"
  export TMPDIR=$home/tmp
  RAVOK_MEASURE_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    tools/windows/wine-session "$0" "$seconds" "$presses" "$starts"
  exit
fi

ticks=$(getconf CLK_TCK)
linux_game=(build/ravok)
windows_game=(tools/windows/wine-run build-windows/ravok.exe)

# Processor ticks (user and system) of the processes so far.
ticks_of() {
  local total=0 pid t
  for pid in "$@"; do
    t=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' /proc/"$pid"/stat 2>/dev/null || echo 0)
    total=$((total + t))
  done
  echo "$total"
}

# The share of one core the processes used over the next $seconds seconds.
share_over() {
  local before after start end
  before=$(ticks_of "$@"); start=$(date +%s.%N)
  sleep "$seconds"
  after=$(ticks_of "$@"); end=$(date +%s.%N)
  awk -v a="$before" -v b="$after" -v t="$ticks" -v s="$start" -v e="$end" \
    'BEGIN { printf "%.1f", 100 * (b - a) / t / (e - s) }'
}

# CPU at the introduction and at the prompt: "game% server%" for each.
cpu() {  # label, command...
  local label=$1
  shift
  "$@" </dev/null >/dev/null 2>&1 &
  local game=$! window="" server
  for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Untitled$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "measure-windows: no window for $label" >&2; kill "$game"; return 1; }
  server=$(pgrep -f 'wineserver' | head -1 || true)
  # The window is found by its name before it is mapped; it takes the focus once shown.
  for _ in $(seq 1 300); do
    xwininfo -id "$window" 2>/dev/null | grep -q 'IsViewable' && break
    sleep 0.1
  done
  xdotool windowmove --sync "$window" 0 0 2>/dev/null || true
  xdotool windowfocus --sync "$window"
  sleep 3
  local intro_game intro_server prompt_game prompt_server
  # The game and the Wine server over the same seconds: the game alone, then both.
  if [ -n "$server" ] && [ "$label" = windows ]; then
    read -r intro_game intro_server < <(pair_share "$game" "$server")
  else
    intro_game=$(share_over "$game"); intro_server=-
  fi
  xdotool key space
  sleep 3
  if [ -n "$server" ] && [ "$label" = windows ]; then
    read -r prompt_game prompt_server < <(pair_share "$game" "$server")
  else
    prompt_game=$(share_over "$game"); prompt_server=-
  fi
  xdotool key ctrl+Pause
  for _ in $(seq 1 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  printf '%-8s introduction: game %5s%%, Wine server %5s%%; prompt: game %5s%%, Wine server %5s%%\n' \
    "$label" "$intro_game" "$intro_server" "$prompt_game" "$prompt_server"
}

# Two processes' shares over the same seconds.
pair_share() {
  local a_before b_before a_after b_after start end
  a_before=$(ticks_of "$1"); b_before=$(ticks_of "$2"); start=$(date +%s.%N)
  sleep "$seconds"
  a_after=$(ticks_of "$1"); b_after=$(ticks_of "$2"); end=$(date +%s.%N)
  awk -v a="$a_before" -v b="$a_after" -v c="$b_before" -v d="$b_after" -v t="$ticks" \
    -v s="$start" -v e="$end" \
    'BEGIN { printf "%.1f %.1f\n", 100 * (b - a) / t / (e - s), 100 * (d - c) / t / (e - s) }'
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== processor use (% of one core, over $seconds s each)"
cpu linux "${linux_game[@]}"
cpu windows "${windows_game[@]}"
for game in linux windows; do
  if [ $game = linux ]; then command=("${linux_game[@]}"); else command=("${windows_game[@]}"); fi
  echo "== $game: countdown pacing over $seconds s"
  build/tools/latency/ravok-latency pacing "$seconds" "${command[@]}"
  echo "== $game: key to echo, $presses presses"
  build/tools/latency/ravok-latency keys "$presses" "${command[@]}"
  echo "== $game: start-up to the introduction, $starts starts"
  build/tools/latency/ravok-latency startup "$starts" "${command[@]}"
done
