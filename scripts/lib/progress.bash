# Shared by scripts/demo and scripts/test (sourced, not run).

# parse_jobs ARG...: reads -j N, -jN, --jobs N or --jobs=N from the arguments
# into $jobs (default $ZUVO_JOBS, else every core) and leaves the other
# arguments in the array $rest. Returns 2 with a message on a bad count.
parse_jobs() {
  jobs=${ZUVO_JOBS:-}
  rest=()
  while [ $# -gt 0 ]; do
    case "$1" in
      -j|--jobs)
        if [ $# -lt 2 ]; then echo "$0: $1 needs a number of jobs" >&2; return 2; fi
        jobs=$2; shift 2 ;;
      -j*) jobs=${1#-j}; shift ;;
      --jobs=*) jobs=${1#--jobs=}; shift ;;
      *) rest+=("$1"); shift ;;
    esac
  done
  if [ -z "$jobs" ]; then
    jobs=$(nproc)
  elif ! [[ "$jobs" =~ ^[0-9]+$ ]] || [ "$jobs" -lt 1 ] || [ "$jobs" -gt 1024 ]; then
    echo "$0: the number of jobs must be a whole number from 1 to 1024, not '$jobs'" >&2
    return 2
  fi
}

# with_progress LOG COMMAND...: runs the command with its output in LOG and,
# while it runs, shows the build's own progress line from the log (ninja's
# "[done/all] what"): on a terminal one line rewritten in place every two
# seconds, otherwise a line a minute. Returns the command's status.
with_progress() {
  local log=$1 pid rc line last="" waited=0 every=60 tty=false
  shift
  [ -t 1 ] && { tty=true; every=2; }
  "$@" > "$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    waited=$((waited + 1))
    [ $((waited % every)) -eq 0 ] || continue
    line=$(grep -a -o '^\[[0-9]*/[0-9]*\] .*' "$log" 2>/dev/null | tail -n 1)
    [ -n "$line" ] || line="configuring"
    if $tty; then
      printf '\r\033[K    %s' "${line:0:$(( $(tput cols 2>/dev/null || echo 100) - 5 ))}"
    elif [ "$line" != "$last" ]; then
      printf '    %s\n' "${line:0:150}"
    fi
    last=$line
  done
  wait "$pid"
  rc=$?
  if $tty && [ -n "$last" ]; then printf '\r\033[K'; fi
  return "$rc"
}
