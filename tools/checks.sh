# Sourced by the check scripts: check runs one check and prints "ok" or "FAIL" with the
# command's words; finish prints "N checks passed, N failed" and exits, 0 when none
# failed (tools/test.sh reads that line).
passed=0
failures=0
check() {  # description, command...
  local what=$1
  shift
  local output
  if output=$("$@" 2>&1 </dev/null); then
    echo "ok   $what"
    passed=$((passed + 1))
  else
    echo "FAIL $what"
    [ -n "$output" ] && sed 's/^/     /' <<<"$output"
    failures=$((failures + 1))
  fi
}
finish() {
  echo "$passed checks passed, $failures failed"
  [ "$failures" -eq 0 ]
  exit
}
