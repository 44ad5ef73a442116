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

# The stored form of a terminal password in Zorbenu.ini: the UTF-16LE text encrypted with
# AES-192 in CFB-8 mode under the product's fixed key, Base64 encoded.
stored_password() {
  local key iv
  key="$(printf '%s' "BluePikeHarbour" | iconv -f UTF-8 -t UTF-16LE | openssl dgst -sha1 -binary |
    od -An -v -tx1 | tr -d ' \n')00000000"
  iv="$(head -c 16 /dev/zero | openssl enc -aes-192-ecb -nopad -K "$key" | od -An -v -tx1 | tr -d ' \n')"
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | openssl enc -aes-192-cfb8 -K "$key" -iv "$iv" |
    base64 -w0
}

# Waits for a condition, up to $2 tenths of a second (default: ten seconds).
wait_for() {
  local i
  for i in $(seq 1 "${2:-100}"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
