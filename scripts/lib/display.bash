# A private X display for the demo's product steps (sourced by scripts/demo):
# scripts/with-display (Xvfb and a window manager) held open by a sleeping
# child until display_stop ends that child and waits until with-display has
# stopped its server and removed its folder, so that nothing of it outlives
# the demo.
display_pid=
display_holder=
display_why=
# alive PID: a process that runs (a child that ended but was not waited for
# yet is no longer running).
display_alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}
# display_start FOLDER: starts the display (its files in FOLDER) and exports
# DISPLAY; on failure returns 1 with the reason in display_why.
display_start() {
  local folder=$1 name holder
  rm -f "$folder/display"
  scripts/with-display sh -c 'echo "$DISPLAY $$" > "$1"; exec sleep infinity' sh "$folder/display" \
    > "$folder/display.log" 2>&1 &
  display_pid=$!
  # with-display tries its server three times, up to 15 s each.
  for _ in $(seq 600); do
    [ -s "$folder/display" ] && break
    display_alive "$display_pid" || break
    sleep 0.1
  done
  if read -r name holder < "$folder/display" 2>/dev/null && [ -n "${holder:-}" ]; then
    export DISPLAY=$name
    display_holder=$holder
    return 0
  fi
  display_why="scripts/with-display could not start a private display: $(paste -sd';' "$folder/display.log" 2>/dev/null)"
  display_stop
  return 1
}
# display_stop: ends the display started by display_start, if any.
display_stop() {
  [ -n "$display_holder" ] && kill "$display_holder" 2>/dev/null
  if [ -n "$display_pid" ]; then
    # Once its command has ended, with-display stops the server and the
    # window manager and removes its folder: that is waited for.
    for _ in $(seq 300); do
      display_alive "$display_pid" || break
      sleep 0.1
    done
    # Still there (its command never started): ended; it cleans up all the same.
    kill "$display_pid" 2>/dev/null
    wait "$display_pid" 2>/dev/null
  fi
  display_pid=
  display_holder=
}
