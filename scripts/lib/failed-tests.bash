# Failed tests' own lines, for the end of a stage's log where a failed
# stage's tail shows them: ctest prints a failed test's output where it
# ends, among the other tests', and then its lists of skipped and failed
# tests, so the tail alone names a failure but not its cause.

# failed_test_lines OUTPUT: from ctest's output (run with output on
# failure), for at most three failed tests, the name and at most ten lines
# of their output that tell the failure (gtest's failures and traces, a
# test's own "check failed" lines, a sanitizer's report), else the output's
# last three lines (ctest's list above says whether it crashed or ran out of
# time). ctest's own LastTest.log is no source: a test that runs ctest in
# the same tree replaces it.
failed_test_lines() {
  [ -r "$1" ] || return 0
  awk '
    function finish(   i) {
      if (name != "" && shown < 3) {
        ++shown
        print "  " name ":"
        for (i = 1; i <= n; ++i) print lines[i]
        if (n == 0) for (i = (m > 3 ? m - 3 : 0); i < m; ++i) print last[i % 3]
      }
      name = ""
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / || /^ +Start +[0-9]+: / || /^[0-9]+% tests passed/ || /^The following tests/ {
      finish()
      if ($0 ~ /Test +#[0-9]+: / && $0 ~ /\*\*\*(Failed|Timeout|Exception)/) {
        name = $0
        sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
        sub(/ \.+.*$/, "", name)
        n = 0; m = 0
      }
      next
    }
    name != "" && /Failure|check failed|Which is|Expected|Value of|Actual:|Google Test trace|ERROR|Sanitizer|terminate called/ {
      if (n < 10) lines[++n] = "      " $0
      next
    }
    name != "" && !/^$/ { last[m % 3] = "      " $0; ++m }
    END { finish() }
  ' "$1"
}

# ctest_failures_last CTEST-COMMAND...: runs ctest; when it fails, the
# failed tests' lines follow its output. Returns ctest's status.
ctest_failures_last() {
  local output rc
  output=$(mktemp)
  "$@" 2>&1 | tee "$output"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ]; then
    echo "The failed tests' own lines (all of their output is above):"
    failed_test_lines "$output"
  fi
  rm -f "$output"
  return "$rc"
}
