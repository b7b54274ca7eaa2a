#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz (clang) and runs each for SECONDS (default 20).
# Exits non-zero when a target finds anything; the input that did it is kept in
# build-fuzz/findings/. Corpora grow in build-fuzz/corpus/ from run to run.
set -eu

# --build-only: build the targets and stop (the test command builds them early).
build_only=0
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
fi
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
targets="fuzz_print_using fuzz_str_dollar fuzz_chain_file"
# libFuzzer's options for every run and for one target (tools/measure-fuzz-speed.sh
# reads these lines). An input's share of the mutations is scaled by its speed: a chain
# file that makes a 640 by 480 screen costs tens of cheap ones. The chain-file target
# counts edges, not how often each ran: with the counts its corpus fills with files
# that repeat screen records for every new count, each slower than the last, and
# reaches no further edge (docs/performance.md).
options="-entropic_scale_per_exec_time=1"
options_fuzz_chain_file="-use_counters=0"

cmake -G Ninja -S "$root" -B "$build" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DRAVOK_FUZZ=ON -DRAVOK_TESTS=ON -DRAVOK_BENCH=OFF \
  -DRAVOK_SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=undefined" >/dev/null
# shellcheck disable=SC2086
ninja -C "$build" -j2 $targets
[ "$build_only" -eq 0 ] || exit 0

status=0
for target in $targets; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings"
  dict=""
  name=${target#fuzz_}
  [ -f "$root/tests/fuzz/$name.dict" ] && dict="-dict=$root/tests/fuzz/$name.dict"
  # Seed inputs kept with the sources are read, never written.
  seeds=""
  [ -d "$root/tests/fuzz/${name}_seeds" ] && seeds="$root/tests/fuzz/${name}_seeds"
  echo "== $target for ${seconds}s"
  # shellcheck disable=SC2086
  # The fuzzer's progress lines go to a log; its closing lines are shown.
  log="$build/$target.log"
  eval "target_options=\${options_$target:-}"
  if UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$build/tests/fuzz/$target" $options $target_options -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$build/findings/$target-" $dict "$corpus" $seeds >"$log" 2>&1; then
    tail -n 12 "$log"
  else
    tail -n 80 "$log"
    echo "== $target: FINDING (see $build/findings/ and $log)" >&2
    status=1
  fi
done
exit $status
