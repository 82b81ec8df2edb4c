#!/usr/bin/env bash
# Without a display Tessly can use, a start says in one line what it needs
# (an X display, or XWayland on a Wayland session) and ends with 1, before it
# writes anything; never the toolkit's advice to reinstall the program.
# Usage: no_display_test.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/../support/desktop_test.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tmp=$(mktemp -d /tmp/tessly-no-display.XXXXXX)
listener=
cleanup() {
  end_processes 10 $listener
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -m 700 "$tmp/runtime"
cp -r "$1"/. "$tmp/prog"
rm -rf "$tmp/prog/logs" "$tmp/prog"/*.sqlite

# A display number nothing answers on.
n=1999
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
# A Wayland session without XWayland: a socket that accepts, where Qt has no
# Wayland plugin to talk to it (or whose plugin meets a closed connection).
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
while True:
    s.accept()[0].close()' "$tmp/runtime/wayland-t" &
listener=$!
wait_seconds 10 test -S "$tmp/runtime/wayland-t" || fail "the stand-in Wayland socket did not come up"

# environment (env words) | a piece of the line
while IFS='|' read -r words piece; do
  out=$tmp/out.txt
  status=0
  # shellcheck disable=SC2086 # the words of the table
  run_within 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp/runtime" $words \
    "$tmp/prog/Tessly" >"$out" 2>&1 || status=$?
  what="Tessly with ${words:-no display}"
  [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1: $(cat "$out")"
  [ "$(wc -l <"$out")" -eq 1 ] || fail "$what: not one line: $(cat "$out")"
  grep -qF "Tessly: 需要 X 显示（或 Wayland 会话中的 XWayland）才能打开窗口，$piece" "$out" ||
    fail "$what printed: $(cat "$out")"
  ! grep -qi reinstall "$out" || fail "$what: the toolkit's advice: $(cat "$out")"
  [ ! -e "$tmp/prog/logs" ] && [ ! -e "$tmp/prog/my_setting.sqlite" ] || fail "$what wrote files: $(ls "$tmp/prog")"
done <<TABLE
|但 DISPLAY 和 WAYLAND_DISPLAY 都没有设置
DISPLAY=:$n|但连接不上 DISPLAY=:$n
DISPLAY=:$n WAYLAND_DISPLAY=wayland-t|但连接不上 DISPLAY=:$n
QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-t|但没有设置 DISPLAY
WAYLAND_DISPLAY=wayland-none|但连接不上 WAYLAND_DISPLAY=wayland-none，也没有设置 DISPLAY
WAYLAND_DISPLAY=wayland-t|但 Qt 的平台插件一个也打不开
QT_QPA_PLATFORM=nowhere|但 Qt 的平台插件一个也打不开（已有的插件：
TABLE
echo "no display: one line, exit status 1, nothing written"
