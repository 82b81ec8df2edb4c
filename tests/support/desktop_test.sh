# Helpers shared by the end-to-end tests of the Linux program (tests/e2e) and
# of the Windows zip under wine (tests/windows). Source it.

# private_network SCRIPT ARGS...: a session bus's socket is an abstract one,
# which every process of the network namespace can reach, so a test that starts
# its own bus runs, as root, in a network namespace of its own, loopback up;
# TESSLY_E2E_NETNS=no keeps it in the machine's namespace.
private_network() {
  case "${TESSLY_E2E_NETNS:-}" in
    own | no) return 0 ;;
  esac
  if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
    export TESSLY_E2E_NETNS=own
    exec unshare -n -- bash -c 'ip link set lo up && exec bash "$0" "$@"' "$@"
  fi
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

# ended_status PID N: waits up to N seconds for a child of this shell to end
# and sets ENDED_STATUS to its exit status. One still running then is killed
# (a hung program must not hold the test until its time-out) and the call fails.
ended_status() {
  if ! process_ended "$1" "$2"; then
    kill -KILL "$1" 2>/dev/null || true
    return 1
  fi
  ENDED_STATUS=0
  wait "$1" || ENDED_STATUS=$?
}

# run_within N CMD...: runs a command that must end by itself within N seconds;
# its exit status, or 124 when it was stopped for taking longer.
run_within() {
  local n=$1 status=0
  shift
  timeout -k 5 "$n" "$@" || status=$?
  [ "$status" -ne 137 ] || status=124
  return "$status"
}

# run_or_fail_hang FAIL N WHAT CMD...: run_within, with a hang reported through
# the test's failure function FAIL as "WHAT did not end within N s"; otherwise
# the command's own status is returned.
run_or_fail_hang() {
  local fail=$1 n=$2 what=$3 status=0
  shift 3
  run_within "$n" "$@" || status=$?
  [ "$status" -ne 124 ] || "$fail" "$what did not end within $n s"
  return "$status"
}

# descendants PID: the pids of the process's children, theirs, and so on.
descendants() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# end_processes N PID...: SIGTERM to each and to what each has started (a
# function or subshell put in the background leaves its own pid, and its
# children would outlive it), then up to N seconds for all of them to end;
# what is left then gets SIGKILL. Waits for each.
end_processes() {
  local end=$((SECONDS + $1)) pid all=()
  shift
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    all+=("$pid")
    all+=($(descendants "$pid"))
  done
  for pid in "${all[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${all[@]}"; do
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# xvfb_up N PID: waits up to 10 s for the X server PID to answer as display
# :N. Another test may have taken :N a moment earlier: then :N answers, but
# not from ours (the lock file names its owner), and ours has ended; that
# fails at once.
xvfb_up() {
  local end=$((SECONDS + 10))
  while kill -0 "$2" 2>/dev/null; do
    [ "$({ tr -d ' \n' <"/tmp/.X$1-lock"; } 2>/dev/null)" = "$2" ] && DISPLAY=:$1 xdpyinfo >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
  return 1
}

# wm_running: true once a window manager runs on the display: the root window
# names its check window, which names itself (a manager that died leaves the
# root property behind, but not its window).
wm_running() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id # $id\$"
}

# selection_owned NAME: true while some client owns the X selection NAME (a
# system tray owns _NET_SYSTEM_TRAY_S0). No command-line tool reads selection
# owners: Xlib through python's ctypes does.
selection_owned() {
  python3 - "$1" <<'PY'
import ctypes as c, sys
x = c.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.argtypes = [c.c_char_p]
x.XOpenDisplay.restype = c.c_void_p
x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
x.XInternAtom.restype = c.c_ulong
x.XGetSelectionOwner.argtypes = [c.c_void_p, c.c_ulong]
x.XGetSelectionOwner.restype = c.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, sys.argv[1].encode(), 0)) else 1)
PY
}

# tray_running: true once a tray owns the selection of screen 0 and its panel
# (trayer's window is named "panel") is on screen.
tray_running() {
  selection_owned _NET_SYSTEM_TRAY_S0 && [ -n "$(window_id panel)" ]
}

# window_id TITLE: the X window id of the viewable window titled exactly TITLE
# (Qt also keeps a hidden client-leader window of the same name).
window_id() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# close_window ID: asks the window manager to close the window, as its title
# bar's close button or a taskbar does (_NET_CLOSE_WINDOW; the manager sends
# the program WM_DELETE_WINDOW). Not alt+F4: the key goes to whichever window
# has the focus at that moment, and xdotool's typing changes the keyboard map,
# upon which openbox grabs its keys anew: a key pressed meanwhile reaches the
# program instead, and nothing closes.
close_window() {
  python3 - "$1" <<'PY'
import ctypes as c, sys
x = c.cdll.LoadLibrary("libX11.so.6")
class ClientMessage(c.Structure):
    _fields_ = [("type", c.c_int), ("serial", c.c_ulong), ("send_event", c.c_int), ("display", c.c_void_p),
                ("window", c.c_ulong), ("message_type", c.c_ulong), ("format", c.c_int), ("l", c.c_long * 5)]
class Event(c.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", c.c_long * 24)]
x.XOpenDisplay.argtypes = [c.c_char_p]
x.XOpenDisplay.restype = c.c_void_p
x.XDefaultRootWindow.argtypes = [c.c_void_p]
x.XDefaultRootWindow.restype = c.c_ulong
x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
x.XInternAtom.restype = c.c_ulong
x.XSendEvent.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_long, c.c_void_p]
x.XCloseDisplay.argtypes = [c.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1], 0)
e.xclient.message_type = x.XInternAtom(d, b"_NET_CLOSE_WINDOW", 0)
e.xclient.format = 32
e.xclient.l[1] = 2  # from a pager: the user's own request
# SubstructureRedirectMask | SubstructureNotifyMask
sent = x.XSendEvent(d, x.XDefaultRootWindow(d), 0, (1 << 20) | (1 << 19), c.byref(e))
x.XCloseDisplay(d)
sys.exit(0 if sent else 1)
PY
}

# screen_pixel X Y: "r,g,b" of the screen pixel at X,Y.
screen_pixel() {
  import -window root -crop 1x1+$1+$2 -depth 8 txt:- 2>/dev/null | tail -n 1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# pixel_is X Y R,G,B: true while the screen pixel at X,Y has that colour.
pixel_is() {
  [ "$(screen_pixel "$1" "$2")" = "$3" ]
}

# pointer_drag X0 Y0 X1 Y1: presses the left button at X0,Y0, moves to X1,Y1 in
# ten steps and releases it there (screen pixels).
pointer_drag() {
  local i
  xdotool mousemove "$1" "$2" mousedown 1
  for i in $(seq 1 10); do
    xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
  done
  xdotool mouseup 1
}
