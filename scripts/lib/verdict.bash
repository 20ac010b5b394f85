# The demo's verdict (sourced by scripts/demo): one line per step, ok,
# FAILED or skipped, and a last line that says whether every step passed,
# also when the run stops before its end (an error of the script itself, a
# signal): the clean-up calls verdict_if_cut_short.
failed=()
finished=no
# step NAME TEXT: a step that passed; fail NAME REASON: one that did not;
# skip NAME REASON: one that was left out, and why.
step() { printf '%-16s ok      %s\n' "$1" "$2"; }
fail() { printf '%-16s FAILED  %s\n' "$1" "$2"; failed+=("$1"); }
skip() { printf '%-16s skipped %s\n' "$1" "$2"; }
finish() {
  finished=yes
  if [ ${#failed[@]} -eq 0 ]; then
    echo "demo: every step passed"
    exit 0
  fi
  local IFS=,
  echo "demo: FAILED at: ${failed[*]}"
  exit 1
}
# A step that the following ones need: when it fails, the run ends here.
fatal() { fail "$1" "$2"; finish; }
# verdict_if_cut_short RC: the last lines of a run that ended before finish
# (RC: the exit code it was ending with).
verdict_if_cut_short() {
  [ "$finished" = yes ] && return 0
  finished=yes
  fail "demo" "the run stopped before its end (exit code $1); the step above it was the last one reached"
  local IFS=,
  echo "demo: FAILED at: ${failed[*]}"
}
