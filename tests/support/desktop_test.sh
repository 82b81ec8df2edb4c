# Helpers shared by the end-to-end tests of the Linux program (tests/e2e) and
# of the Windows zip under wine (tests/windows). Source it.

# private_network SCRIPT ARGS...: the single-instance port 60123 is machine-wide,
# so a Tessly the developer is using would turn the program under test away. As
# root the test script runs itself again in a network namespace of its own,
# loopback up; TESSLY_E2E_NETNS=no keeps it in the machine's namespace.
private_network() {
  case "${TESSLY_E2E_NETNS:-}" in
    own | no) return 0 ;;
  esac
  if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
    export TESSLY_E2E_NETNS=own
    exec unshare -n -- bash -c 'ip link set lo up && exec bash "$0" "$@"' "$@"
  fi
}

# port_holder: prints the address on which something already holds port
# 60123 (loopback, or the host name's address), and fails when nothing does.
port_holder() {
  python3 - <<'PY'
import errno, socket, sys
addresses = ["127.0.0.1"]
try:
    addresses.append(socket.gethostbyname(socket.gethostname()))
except OSError:
    pass
for address in addresses:
    s = socket.socket()
    try:
        s.bind((address, 60123))
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(address)
            sys.exit(0)
    finally:
        s.close()
sys.exit(1)
PY
}

# port_taken_text [WHERE]: why the program under test would not start.
port_taken_text() {
  echo "port 60123 is taken on ${1:-this machine} (is Tessly running?): the program under test would" \
    "refuse to start. Stop it, or run the tests as root, which gives each one a network namespace of its own."
}

# wait_seconds N CMD...: retries a command until it succeeds, for at most N
# seconds of wall time.
wait_seconds() {
  local end=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# process_ended PID N: waits up to N seconds for the process to end.
process_ended() {
  local end=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# window_id TITLE: the X window id of the viewable window titled exactly TITLE
# (Qt also keeps a hidden client-leader window of the same name).
window_id() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# close_window ID: the window manager's close (alt+F4), as a user does it. The
# key goes to whichever window is active, and a window mapped a moment earlier
# (the tile) may take the focus back after the activation: press only once ID
# is the active window. Fails when it never becomes active.
close_window() {
  local i
  for i in $(seq 1 50); do
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    if [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; then
      xdotool key --clearmodifiers alt+F4
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# screen_pixel X Y: "r,g,b" of the screen pixel at X,Y.
screen_pixel() {
  import -window root -crop 1x1+$1+$2 -depth 8 txt:- 2>/dev/null | tail -n 1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}
