# Helpers for the scripts that run the terminal with the reference server and the virtual
# card reader; sourced, not run. The sourcing script lists its processes in SERVER_PID,
# READER_PID, TERMINAL_PID and XVFB_PID.

SERVER_PID=""
READER_PID=""
TERMINAL_PID=""
XVFB_PID=""
# Stops whatever of the four was started, the terminal first.
cleanup() {
  for pid in "$TERMINAL_PID" "$READER_PID" "$SERVER_PID" "$XVFB_PID"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  exec 3>&- 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits for a condition, up to $2 tenths of a second (default: ten seconds).
wait_for() {
  local i
  for i in $(seq 1 "${2:-100}"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
