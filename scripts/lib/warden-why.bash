# Why Warden of a machine root does not run as a step expected (sourced by
# scripts/demo): a failed step's line names the cause, not only the failure.
#
# warden_why ROOT: one line: Warden's state and exit code as the service
# tool reads them, and its last line in the root's event log (where Warden
# writes why it stopped as it started). Needs bin from scripts/demo.
warden_why() {
  local root=$1 state event
  state=$(ZUVO_ROOT=$root "$bin/zuvo-sc" query Warden 2>&1 | grep -E '^(STATE|EXIT_CODE)|zuvo-sc: ' |
            tr '\t' ' ' | paste -sd',' -)
  event=$(grep -a "	Warden	" "$root/machine/events.log" 2>/dev/null | tail -n 1 | cut -f 3- | tr '\t' ' ')
  printf 'Warden %s; its last event: %s' "${state:-has no state (zuvo-sc gave nothing)}" \
    "${event:-none in $root/machine/events.log}"
}
