# Shared helpers for the tests that drive the Windows zip under wine. Each test
# gets a fresh wine prefix, the zip unpacked into a folder whose name holds
# Chinese characters and spaces, and its own virtual X display.
# Source it: . "$(dirname "$0")/lib.sh"; then win_init "$@"; win_display [tray]; ...
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/desktop_test.sh"

WIN_PIDS=()
WINE=${WINE64:-/usr/lib/wine/wine64}

win_fail() {
  echo "FAIL: $*" >&2
  [ -n "${WIN_LOG_DIR:-}" ] && compgen -G "$WIN_LOG_DIR/*.log" >/dev/null && tail -n 20 "$WIN_LOG_DIR"/*.log >&2
  exit 1
}

win_cleanup() {
  exec 2>/dev/null  # bash would report each killed background job
  [ -n "${WINEPREFIX:-}" ] && timeout -k 5 20 wineserver -k >/dev/null 2>&1 || true
  end_processes 10 "${WIN_PIDS[@]:-}"
  [ -n "${WIN_TMP:-}" ] && [ -z "${TESSLY_WIN_KEEP:-}" ] && rm -rf "$WIN_TMP"
  return 0
}

# win_init ZIP: a fresh prefix with the zip unpacked. Sets
#   WIN_TMP       a temporary folder of the test's
#   WIN_DIR       the program folder, as a Linux path
#   WIN_DIR_W     the same as Windows sees it: C:\users\张三\My Apps\Tessly
#   WIN_EXE_W     C:\users\张三\My Apps\Tessly\Tessly.exe
#   WIN_LOG_DIR   WIN_DIR/logs
win_init() {
  WIN_ZIP=${1:?usage: TEST ZIP}
  [ -f "$WIN_ZIP" ] || win_fail "no zip at $WIN_ZIP"
  WIN_TMP=$(mktemp -d /tmp/tessly-win.XXXXXX)
  trap win_cleanup EXIT
  export WINEPREFIX=$WIN_TMP/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # wineboot now and then fails to make a prefix on a loaded machine (seen
  # once in a full run, never alone): a second try on a fresh prefix, and its
  # words in the failure.
  if ! win_run_within 180 "wineboot -i" "$WINE" wineboot -i >"$WIN_TMP/wineboot.txt" 2>&1 </dev/null; then
    win_run_within 60 "wineserver -k" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    win_run_within 180 "wineboot -i" "$WINE" wineboot -i >"$WIN_TMP/wineboot.txt" 2>&1 </dev/null ||
      win_fail "wineboot could not make a prefix twice: $(tail -n 5 "$WIN_TMP/wineboot.txt")"
  fi
  # A crash must end the program, not open a dialog that waits for a user.
  win_reg_set 'HKCU\Software\Wine\WineDbg' ShowCrashDialog REG_DWORD 0
  win_server_ended
  local apps="$WINEPREFIX/drive_c/users/张三/My Apps"
  mkdir -p "$apps"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$WIN_ZIP" "$apps"
  WIN_DIR="$apps/Tessly"
  WIN_DIR_W='C:\users\张三\My Apps\Tessly'
  WIN_EXE_W="$WIN_DIR_W\\Tessly.exe"
  WIN_LOG_DIR=$WIN_DIR/logs
  [ -f "$WIN_DIR/Tessly.exe" ] || win_fail "the zip holds no Tessly/Tessly.exe"
}

# win_reg_set KEY VALUE TYPE DATA: a registry value, before the program starts.
win_reg_set() {
  win_run_within 60 "reg add $1 $2" "$WINE" reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 </dev/null ||
    win_fail "reg add $1 $2"
}

# win_run_within N WHAT CMD...: runs a command that must end by itself within
# N seconds (its status is returned); a hang fails the test as such.
win_run_within() {
  run_or_fail_hang win_fail "$@"
}

# win_server_ended: waits for the prefix's wine server to end (it lingers a
# few seconds after its last program), for at most 60 s.
win_server_ended() {
  win_run_within 60 "the wine server" wineserver -w
}

# win_server_start: a persistent wine server, and the prefix's start-up
# programs (explorer.exe, the tray's host) run on the current display.
win_server_start() {
  win_run_within 60 "wineserver -p" wineserver -p </dev/null >/dev/null 2>&1
  win_run_within 120 "wineboot" "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
}

# win_display [tray]: a 1920x1080 Xvfb with openbox (and with "tray", trayer at
# the bottom right, which reserves a 24 px strip like a taskbar), and a
# persistent wineserver on it.
win_display() {
  local n up=
  for n in $(seq 141 190); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    WIN_PIDS+=($!)
    export DISPLAY=:$n
    xvfb_up "$n" "${WIN_PIDS[-1]}" && up=1 && break
  done
  [ -n "$up" ] || win_fail "no X server"
  # A wineserver left by a registry edit must be gone before one is kept running.
  win_server_ended
  openbox >/dev/null 2>&1 &
  WIN_PIDS+=($!)
  wait_seconds 20 wm_running || win_fail "openbox did not come up within 20 s"
  if [ "${1:-}" = tray ]; then
    trayer --edge bottom --align right --widthtype pixel --width 100 --heighttype pixel --height 24 \
      --SetDockType true --SetPartialStrut true >/dev/null 2>&1 &
    WIN_PIDS+=($!)
    wait_seconds 20 tray_running || win_fail "trayer did not come up within 20 s"
  fi
  win_server_start
}

# win_start: starts Tessly.exe from its folder in the background; sets WIN_PID
# (the wine process, which ends with the program and returns its exit status)
# and WIN_OUT (what the program wrote on standard output and error).
win_start() {
  WIN_OUT=$WIN_TMP/out.$RANDOM.txt
  (cd "$WIN_DIR" && exec "$WINE" "$WIN_EXE_W" "$@" >"$WIN_OUT" 2>&1 </dev/null) &
  WIN_PID=$!
  WIN_PIDS+=($WIN_PID)
}

# win_wait_for CMD...: retries a command for up to 60 s (wine is slow to start).
win_wait_for() {
  win_wait_seconds 60 "$@"
}

# win_log: the newest log file.
win_log() {
  ls -t "$WIN_LOG_DIR"/*.log 2>/dev/null | head -n 1
}

# win_log_text: the newest log without its CRs (a Windows program ends its
# lines with CRLF).
win_log_text() {
  local log
  log=$(win_log) && [ -n "$log" ] && tr -d '\r' <"$log"
}

# win_logged PATTERN: true once the newest log holds a line matching PATTERN.
win_logged() {
  win_log_text | grep -q -- "$1"
}

# win_ended PID: waits up to 30 s for the process to end.
win_ended() {
  process_ended "$1" 30
}

# win_expect_end PID WHAT: waits up to 30 s for a child process to end and
# sets WIN_STATUS to its exit status; one still running then is killed and
# the test fails with "WHAT: the program did not end within 30 s".
win_expect_end() {
  ended_status "$1" 30 || win_fail "$2: the program did not end within 30 s"
  WIN_STATUS=$ENDED_STATUS
}

# win_window_id TITLE: the X window id of the viewable window named exactly TITLE.
win_window_id() {
  window_id "$1"
}

win_has_window() {
  [ -n "$(win_window_id "$1")" ]
}

# win_geometry ID: "X Y W H" of an X window on the root.
win_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# win_pixel X Y: "r,g,b" of the screen pixel at X,Y.
win_pixel() {
  screen_pixel "$1" "$2"
}

win_screenshot() {
  import -window root "$1"
}

# win_store FILE: every key and value of a store file, one "key<TAB>hex" line each.
win_store() {
  python3 - "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
for key, value in db.execute("SELECT key, value FROM unnamed ORDER BY rowid"):
    print(key, bytes(value).hex(), sep="\t")
PY
}

# win_private_mounts "$@": a mount and a network namespace of the test's own, for a test that bind-mounts over system files (a hosts
# file). Without root or namespaces the test is skipped (exit 77). Call it
# before win_init.
win_private_mounts() {
  [ "${TESSLY_E2E_MNTNS:-}" = own ] && return 0
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! unshare -m -n true 2>/dev/null; then
    echo "SKIP: $(basename "$0") needs root and mount + network namespaces (unshare -m -n)" >&2
    exit 77
  fi
  export TESSLY_E2E_NETNS=own TESSLY_E2E_MNTNS=own
  exec unshare -m -n -- bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
}

# win_wait_seconds N CMD...: retries a command for at most N seconds.
win_wait_seconds() {
  wait_seconds "$@"
}

WIN_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# win_store_get FILE KEY: one stored value as JSON (a tuple as a list), e.g.
# [[300, 84, 20, 20]] for tile_geometry.
win_store_get() {
  python3 "$WIN_LIB_DIR/store_value.py" get "$1" "$2"
}

# win_store_put FILE KEY JSON: writes one value (a JSON list; a list inside it
# is a tuple) into a store file, creating it; before the program starts.
win_store_put() {
  python3 "$WIN_LIB_DIR/store_value.py" put "$1" "$2" "$3" || win_fail "cannot store $2 in $1"
}

# win_work_area RIGHT BOTTOM: a work area smaller than the screen, as a taskbar
# would leave, then a fresh wineserver: wine reads _NET_WORKAREA once per server.
win_work_area() {
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0,0,$1,$2" || win_fail "cannot set _NET_WORKAREA"
  win_run_within 30 "wineserver -k" wineserver -k >/dev/null 2>&1 || true
  win_server_ended
  win_server_start
}

# win_drag X0 Y0 X1 Y1: presses the left button at X0,Y0, moves to X1,Y1 in
# ten steps and releases it there (screen pixels).
win_drag() {
  pointer_drag "$@"
}

# win_close_window ID: asks the window manager to close it, as the title bar's
# close button does.
win_close_window() {
  close_window "$1" || win_fail "could not ask the window manager to close window $1"
}
