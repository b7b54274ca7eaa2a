#!/usr/bin/env bash
# Measures the CPU share of the whole game process while it idles, over SECONDS
# (default 10), under a private Xvfb. Usage: tools/measure-cpu.sh [SECONDS] [BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
binary=${2:-build/ravok}
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash -c '
  "$0" & pid=$!
  sleep 3
  ticks=$(getconf CLK_TCK)
  cpu() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
  before=$(cpu); start=$(date +%s.%N)
  sleep "$1"
  after=$(cpu); end=$(date +%s.%N)
  kill $pid
  awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v t="$ticks" \
    "BEGIN { printf \"CPU share over %.1f s: %.1f %% of one core\n\", e - s, 100 * (a - b) / t / (e - s) }"
' "$binary" "$seconds"
