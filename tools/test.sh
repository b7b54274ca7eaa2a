#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit tests, the
# same unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer, the
# threaded unit tests built with ThreadSanitizer, the fuzz targets for a bounded time,
# the end-to-end tests of the real binaries under Xvfb, the game's robustness runs (the
# window closed at random moments, a key flood, Pause and Break, the X server killed),
# the installed files and the Debian package; then the Windows build (mingw-w64) and
# its tests under Wine: the unit tests, the game on a bare X server and under openbox,
# and the installer in a Wine prefix of its own.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh g++-mingw-w64-x86-64 wine wine64 fonts-wine zip unzip x11-utils \
  libxml2-utils nsis || exit 1

jobs=$(nproc)
ctest_runner=()
summary=()
failed=0
total_passed=0
total_failed=0

# Each pass starts with a heading; the summary lists how long each took.
timings=()
phase_name=""
phase_start=$SECONDS
phase() {
  [ -z "$phase_name" ] || timings+=("$phase_name: $((SECONDS - phase_start)) s")
  phase_name=$1
  phase_start=$SECONDS
  echo "== $1"
}

# A virtual X server of its own for a command. ctest_runner, when set, wraps ctest on it
# (the Wine passes: a Wine server, openbox).
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset")

run_ctest() {  # name, build dir, ctest arguments... [--xvfb]
  local name=$1 dir=$2
  shift 2
  local log runner=("${ctest_runner[@]}")
  log=$(mktemp)
  if [ "${*: -1}" = "--xvfb" ]; then
    set -- "${@:1:$#-1}"
    # A server of its own; one test at a time, since they share its keyboard focus.
    runner=("${xvfb[@]}" "${runner[@]}")
    set -- "$@" -j 1
  else
    set -- "$@" -j "${ctest_jobs:-$jobs}"
  fi
  "${runner[@]}" ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  summary+=("$name: ${line:-no result}")
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    total_failed=$((total_failed + BASH_REMATCH[1]))
    total_passed=$((total_passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  else
    total_failed=$((total_failed + 1))
  fi
  rm -f "$log"
  [ "$status" -eq 0 ] || failed=1
}

phase "build"
cmake -G Ninja -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j "$jobs" || exit 1

phase "unit tests"
run_ctest unit build -L unit

# The sanitizer and fuzz trees are built in the background, at the lowest priority, while
# the end-to-end passes (which mostly wait on the X server and the game's clock) run.
sanitizer_builds() {
  CC=clang CXX=clang++ cmake -G Ninja -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRAVOK_BENCH=OFF \
    -DRAVOK_SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=all" >/dev/null &&
    cmake --build build-asan -j "$jobs" --target unit_tests || return 1
  CC=clang CXX=clang++ cmake -G Ninja -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DRAVOK_BENCH=OFF \
    -DRAVOK_SANITIZE="-fsanitize=thread" >/dev/null || return 1
  # Only the test programs that hold ...Threads suites.
  local targets
  targets=$(grep -lE '^TEST(_F)?\([A-Za-z]*Threads,' tests/*/*.cpp | cut -d/ -f2 | sort -u | sed 's/^/test_/')
  # shellcheck disable=SC2086
  cmake --build build-tsan -j "$jobs" --target $targets || return 1
  tools/run-fuzzers.sh --build-only
}
builds_log=$(mktemp)
nice -n 19 bash -c "$(declare -f sanitizer_builds); jobs=$jobs; sanitizer_builds" >"$builds_log" 2>&1 &
builds_pid=$!
# The Windows build likewise: its libraries from Debian's sources, the game and the test
# programs.
windows_log=$(mktemp)
RAVOK_HOST_MAKE_ICONS=build/tools/make-icons/make-icons nice -n 19 tools/build-windows.sh \
  >"$windows_log" 2>&1 &
windows_pid=$!
trap 'kill "$builds_pid" "$windows_pid" 2>/dev/null' EXIT

# The robustness runs have a pass of their own, verbose: each prints its seed
# (RAVOK_SEED=N replays it) and its figures.
robust='CloseAtAnyMoment|KeyFlood|PauseAndBreak|XServerLost'

phase "end-to-end tests (Xvfb)"
run_ctest e2e build -L e2e -E "$robust" --xvfb

phase "robustness of the game under faults and load (Xvfb)"
run_ctest robust build -L e2e -R "$robust" -V --xvfb

# A script of checks that ends with "N checks passed, N failed".
run_checks() {  # name, command...
  local name=$1 log line
  shift
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed=1
  line=$(grep -E '^[0-9]+ checks passed, [0-9]+ failed$' "$log" | tail -1)
  summary+=("$name: ${line:-no result}")
  if [[ $line =~ ^([0-9]+)\ checks\ passed,\ ([0-9]+)\ failed ]]; then
    total_passed=$((total_passed + BASH_REMATCH[1]))
    total_failed=$((total_failed + BASH_REMATCH[2]))
  else
    total_failed=$((total_failed + 1))
  fi
  rm -f "$log"
}

phase "installing and packaging"
run_checks "install and package" tools/check-install.sh build

phase "sanitizer and fuzz builds (started in the background)"
if ! wait "$builds_pid"; then
  tail -n 60 "$builds_log"
  echo "the sanitizer and fuzz builds failed (log above)"
  exit 1
fi
rm -f "$builds_log"

phase "unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
# Most of these tests wait on the runtime's threads and sleeps: twice as many at a time
# as there are cores.
ASAN_OPTIONS=detect_leaks=0 ctest_jobs=$((jobs * 2)) run_ctest sanitizers build-asan -L unit

phase "threaded unit tests with ThreadSanitizer"
# Suites named ...Threads; the one suppression names the frame builder's page reads.
TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp:halt_on_error=1" \
  run_ctest threads build-tsan -L unit -R 'Threads\.'

if [ -x tools/run-fuzzers.sh ]; then
  phase "fuzz targets"
  if tools/run-fuzzers.sh "${RAVOK_FUZZ_SECONDS:-10}"; then
    summary+=("fuzz: no findings")
  else
    summary+=("fuzz: FAILED")
    failed=1
  fi
fi

phase "Windows build (started in the background)"
if wait "$windows_pid"; then
  rm -f "$windows_log"
  run_checks "windows build" tools/windows/check-build.sh build-windows
  # A Wine prefix of this run's own, removed at the end. Each pass has its own X server
  # and a Wine server for it (tools/windows/wine-session).
  wine_home=$(mktemp -d)
  export WINEPREFIX=$wine_home/prefix
  # Wine's servers keep their sockets in a folder of TMPDIR that outlives them.
  mkdir -p "$wine_home/tmp"
  export TMPDIR=$wine_home/tmp
  trap 'kill "$builds_pid" "$windows_pid" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$wine_home"' EXIT

  phase "Windows unit tests under Wine"
  # Each test is a Windows process of its own; starting one takes Wine a good part of
  # a second, mostly waiting: twice as many at a time as there are cores.
  ctest_runner=("${xvfb[@]}" tools/windows/wine-session)
  ctest_jobs=$((jobs * 2)) run_ctest "windows unit (Wine)" build-windows/cross -L unit

  phase "Windows game under Wine (bare X server, then openbox)"
  ctest_runner=(tools/windows/wine-session)
  run_ctest "windows game (Wine)" build -L '^wine$' --xvfb
  ctest_runner=(tools/windows/with-openbox tools/windows/wine-session)
  RAVOK_WINE_DESKTOP=openbox run_ctest "windows game (Wine, openbox)" build -L '^wine$' --xvfb

  phase "Windows installer under Wine (openbox, a fresh Wine prefix)"
  # A prefix where nothing was ever installed, as on a player's machine.
  WINEPREFIX=$wine_home/installer run_ctest "windows installer (Wine)" build -L '^wine_installer$' --xvfb
  ctest_runner=()
  wineserver -k 2>/dev/null
  rm -rf "$wine_home"
  unset TMPDIR
else
  tail -n 60 "$windows_log"
  echo "the Windows build failed (log above)"
  summary+=("windows: BUILD FAILED")
  total_failed=$((total_failed + 1))
  failed=1
fi

phase "summary"
printf '%s\n' "${timings[@]}"
printf '%s\n' "${summary[@]}"
echo "total: $total_passed passed, $total_failed failed"
exit $failed
