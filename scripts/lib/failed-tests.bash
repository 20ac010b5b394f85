# Failed tests' own lines, for the end of a stage's log where a failed
# stage's tail shows them: ctest prints a failed test's output where it
# ends, among the other tests', and then its lists of skipped and failed
# tests, so the tail alone names a failure but not its cause.

# failed_test_lines LOG: from ctest's LastTest.log, for at most three failed
# tests, the name and at most ten lines of their output that tell the
# failure (gtest's failures and traces, a test's own "check failed" lines,
# a sanitizer's report), else the output's last three lines (ctest's list
# above says whether it crashed or ran out of time).
failed_test_lines() {
  [ -r "$1" ] || return 0
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); n = 0; m = 0; inout = 0; next }
    /^Output:$/ { inout = 1; next }
    /^<end of output>$/ { inout = 0; next }
    inout && /Failure|check failed|Which is|Expected|Value of|Actual:|Google Test trace|ERROR|Sanitizer|terminate called/ {
      if (n < 10) lines[++n] = "      " $0
      next
    }
    inout && !/^-+$/ { last[m % 3] = "      " $0; ++m; next }
    /^Test [A-Z]/ {
      if ($0 !~ /^Test Passed/ && name != "" && shown < 3) {
        ++shown
        print "  " name ":"
        for (i = 1; i <= n; ++i) print lines[i]
        if (n == 0) for (i = (m > 3 ? m - 3 : 0); i < m; ++i) print last[i % 3]
      }
      name = ""
    }
  ' "$1"
}

# ctest_failures_last TREE CTEST-COMMAND...: runs ctest; when it fails, the
# failed tests' lines follow its output. Returns ctest's status.
ctest_failures_last() {
  local tree=$1 rc=0
  shift
  "$@" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "The failed tests' own lines (all of their output is above):"
    failed_test_lines "$tree/Testing/Temporary/LastTest.log"
  fi
  return "$rc"
}
