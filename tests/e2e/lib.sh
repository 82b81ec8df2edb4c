# Shared helpers for the end-to-end tests. Source it: . "$(dirname "$0")/lib.sh"
# Usage in a test: e2e_init "$@"; e2e_display [tray]; e2e_program_dir; ...
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/desktop_test.sh"

E2E_PIDS=()

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_cleanup() {
  end_processes 10 "${E2E_PIDS[@]:-}"
  [ -n "${E2E_TMP:-}" ] && rm -rf "$E2E_TMP"
}

# e2e_init PROGRAM_DIR BUILD_DIR
e2e_init() {
  E2E_SRC_PROGRAM_DIR=$1
  E2E_BUILD_DIR=$2
  E2E_TMP=$(mktemp -d /tmp/tessly-e2e.XXXXXX)
  export XDG_RUNTIME_DIR=$E2E_TMP/runtime
  export XDG_CONFIG_HOME=$E2E_TMP/config
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  trap e2e_cleanup EXIT
}

# e2e_display [tray]: a 1920x1080 Xvfb with openbox; with "tray" also trayer
# (an XEmbed tray at the bottom right, which reserves a 24 px strip).
# E2E_XVFB_SCREENS, when set, replaces Xvfb's screen arguments.
# -noreset: a server that resets when its last client (the probe) leaves turns
# away the window manager connecting at that moment.
e2e_display() {
  local n up=
  for n in $(seq 91 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n ${E2E_XVFB_SCREENS:--screen 0 1920x1080x24} -nolisten tcp -noreset >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    export DISPLAY=:$n
    xvfb_up "$n" "${E2E_PIDS[-1]}" && up=1 && break
  done
  [ -n "$up" ] || e2e_fail "no X server"
  openbox >"$E2E_TMP/openbox.txt" 2>&1 &
  E2E_PIDS+=($!)
  wait_seconds 20 wm_running ||
    e2e_fail "openbox did not come up within 20 s on $DISPLAY: $(kill -0 "${E2E_PIDS[-1]}" 2>/dev/null || echo "it ended; ")$(cat "$E2E_TMP/openbox.txt")"
  if [ "${1:-}" = tray ]; then
    trayer --edge bottom --align right --widthtype pixel --width 100 --heighttype pixel --height 24 \
      --SetDockType true --SetPartialStrut true >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_seconds 20 tray_running || e2e_fail "trayer did not come up within 20 s"
  fi
}

# e2e_program_dir: a fresh copy of the built program directory; sets E2E_DIR.
e2e_program_dir() {
  E2E_DIR=$E2E_TMP/prog
  mkdir -p "$E2E_DIR"
  cp -r "$E2E_SRC_PROGRAM_DIR"/. "$E2E_DIR"/
  rm -rf "$E2E_DIR/logs" "$E2E_DIR"/*.sqlite "$E2E_DIR/update.txt"
}

# e2e_wait_for CMD... : retries a command for up to 20 s.
e2e_wait_for() {
  wait_seconds 20 "$@"
}

# e2e_window_id TITLE: the viewable window titled exactly TITLE.
e2e_window_id() {
  window_id "$1"
}

# e2e_has_window TITLE: true while such a window is shown.
e2e_has_window() {
  [ -n "$(e2e_window_id "$1")" ]
}

# e2e_viewable ID: true while the X window is mapped and viewable.
e2e_viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"
}

# e2e_has_log: true once the program has written its log file.
e2e_has_log() {
  compgen -G "$E2E_DIR/logs/*.log" >/dev/null
}

# e2e_wait_for_log OUT: waits up to 20 s for the program's log file; a start
# that was refused (its standard output OUT says so) is reported as that, not
# as a missing log.
e2e_wait_for_log() {
  local end=$((SECONDS + 20))
  until e2e_has_log; do
    grep -q "程序已经在运行了" "$1" 2>/dev/null && e2e_fail "the program under test found another Tessly on its data folder"
    [ "$SECONDS" -lt "$end" ] || e2e_fail "no log file within 20 s"
    sleep 0.1
  done
}

# e2e_close_window ID: asks the window manager to close it, as the title bar's
# close button does.
e2e_close_window() {
  close_window "$1" || e2e_fail "could not ask the window manager to close window $1"
}

# e2e_ended PID: waits up to 10 s for the process to end.
e2e_ended() {
  process_ended "$1" 10
}

E2E_END_SECONDS=20

# e2e_expect_end PID WHAT: waits for a child process to end and sets
# E2E_STATUS to its exit status; one still running after E2E_END_SECONDS is
# killed and the test fails with "WHAT: the process did not end within N s".
e2e_expect_end() {
  ended_status "$1" "$E2E_END_SECONDS" || e2e_fail "$2: the process did not end within $E2E_END_SECONDS s"
  E2E_STATUS=$ENDED_STATUS
}

# e2e_refused_start OUT CMD...: a start that is refused with a message box:
# CMD runs in the background with its output in OUT, its box (a window of its
# own process) is waited for and answered with Return, and the end waited for;
# E2E_STATUS is its exit status.
e2e_refused_start() {
  local out=$1 pid box=
  shift
  "$@" >"$out" 2>&1 &
  pid=$!
  E2E_PIDS+=($pid)
  box_or_end() {
    box=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$box" ] || ! kill -0 "$pid" 2>/dev/null
  }
  wait_seconds 30 box_or_end || e2e_fail "neither a message box nor an end within 30 s: $(cat "$out")"
  [ -n "$box" ] || e2e_fail "the refused start ended without a message box: $(cat "$out")"
  timeout 20 xdotool windowactivate --sync "$box" key Return || e2e_fail "the message box did not take the keyboard"
  e2e_expect_end "$pid" "Return on the message box"
}

# e2e_run_within N WHAT CMD...: runs a command that must end by itself within
# N seconds (its status is returned); a hang fails the test as such.
e2e_run_within() {
  run_or_fail_hang e2e_fail "$@"
}

# e2e_pixel X Y: "r,g,b" of the screen pixel at X,Y.
e2e_pixel() {
  screen_pixel "$1" "$2"
}

# e2e_screenshot FILE
e2e_screenshot() {
  import -window root "$1"
}
