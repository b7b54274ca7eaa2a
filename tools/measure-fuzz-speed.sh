#!/usr/bin/env bash
# Executions per second of each fuzz target, before and after a change, in one run on
# one machine: builds the targets of REVISION in build-fuzz-before/ and those of the
# work tree in build-fuzz/ (both as tools/run-fuzzers.sh builds them, with
# AddressSanitizer and UndefinedBehaviorSanitizer), then runs every target SECONDS
# (default 30) into an empty corpus from the work tree's seeds and dictionary, before
# and after in turn, ROUNDS times (default 3), each with the libFuzzer options its own
# tools/run-fuzzers.sh gives, and prints the medians and their ratio.
#   tools/measure-fuzz-speed.sh REVISION [SECONDS [ROUNDS]]
set -euo pipefail
revision=${1:?usage: tools/measure-fuzz-speed.sh REVISION [SECONDS [ROUNDS]]}
seconds=${2:-30}
rounds=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
before="$root/build-fuzz-before"
targets="fuzz_chain_file fuzz_print_using fuzz_str_dollar"

commit=$(git -C "$root" rev-parse "$revision^{commit}")
if [ "$(cat "$before/revision" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$before"
  mkdir -p "$before/src"
  git -C "$root" archive "$commit" | tar -x -C "$before/src"
  echo "$commit" >"$before/revision"
fi
"$before/src/tools/run-fuzzers.sh" --build-only >/dev/null
"$root/tools/run-fuzzers.sh" --build-only >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The libFuzzer options a side's tools/run-fuzzers.sh gives every run and the target.
options_of() {
  sed -n -e 's/^options="\(.*\)"$/\1/p' -e "s/^options_$2=\"\(.*\)\"\$/\1/p" "$1/tools/run-fuzzers.sh" | tr '\n' ' '
}
# rate SOURCE-TREE TARGET: one run's executions per second.
rate() {
  local binary=$1/build-fuzz/tests/fuzz/$2 name=${2#fuzz_} args=()
  read -ra args <<<"$(options_of "$1" "$2")"
  [ -f "$root/tests/fuzz/$name.dict" ] && args+=("-dict=$root/tests/fuzz/$name.dict")
  rm -rf "$work/corpus"
  mkdir "$work/corpus"
  args+=("$work/corpus")
  [ -d "$root/tests/fuzz/${name}_seeds" ] && args+=("$root/tests/fuzz/${name}_seeds")
  (cd "$work" && "$binary" -max_total_time="$seconds" -print_final_stats=1 -seed=1 \
    -artifact_prefix="$work/" "${args[@]}" 2>&1) | sed -n 's/^stat::average_exec_per_sec: *//p'
}
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A runs
for ((r = 1; r <= rounds; r++)); do
  for target in $targets; do
    for side in before after; do
      dir=$root
      [ "$side" = before ] && dir=$before/src
      value=$(rate "$dir" "$target")
      runs[$target.$side]="${runs[$target.$side]:-} $value"
      echo "round $r: $target $side ${value:-failed}/s"
    done
  done
done
echo "executions per second, median of $rounds runs of ${seconds}s (before: ${commit:0:7})"
for target in $targets; do
  b=$(echo "${runs[$target.before]}" | median)
  a=$(echo "${runs[$target.after]}" | median)
  echo "$target: before $b, after $a, ratio $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.1f", a / b}')"
done
