#!/usr/bin/env bash
# The real executable with a tray (openbox + trayer): the close button hides the
# main window, a left click on the icon shows it, the menu's "退出" ends the
# program with "后台退出" logged once.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_display tray
e2e_program_dir

"$E2E_DIR/Tessly" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
pid=$!
E2E_PIDS+=($pid)
e2e_wait_for test -n "$(ls "$E2E_DIR"/logs/*.log 2>/dev/null)" || e2e_fail "no log file"
log=$(ls "$E2E_DIR"/logs/*.log)
e2e_wait_for grep -q "show_all_tasks" "$log" || e2e_fail "the tile never drew: $(cat "$log")"
main=$(e2e_window_id Tessly)
[ -n "$main" ] || e2e_fail "no main window"

visible() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }
visible "$main" || e2e_fail "main window not shown after start"

# The close button hides it; the program goes on.
xdotool windowclose "$main" 2>/dev/null || xdotool windowactivate --sync "$main" key alt+F4
e2e_wait_for bash -c "! xwininfo -id $main 2>/dev/null | grep -q IsViewable" || e2e_fail "close did not hide the main window"
kill -0 $pid || e2e_fail "closing with a tray ended the program"

# The tray icon: the panel's embedded window, at the bottom right of the screen.
icon_xy() {
  local id geo
  for id in $(xdotool search --classname "trayer" 2>/dev/null) ; do
    geo=$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}')
    echo "$geo"
    return 0
  done
  return 1
}
read -r tx ty tw th < <(icon_xy) || e2e_fail "no tray panel"
# The first icon sits at the panel's left end.
cx=$((tx + 12)); cy=$((ty + th / 2))
xdotool mousemove "$cx" "$cy" click 1
e2e_wait_for bash -c "xwininfo -id $main 2>/dev/null | grep -q IsViewable" || e2e_fail "tray click did not show the main window"

# Right click: the menu "主页", "退出"; pick the second item.
xdotool mousemove "$cx" "$cy" click 3
sleep 0.7
xdotool key Down Down Return
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && e2e_fail "退出 did not end the program"
wait $pid || e2e_fail "exit status $?"
[ "$(grep -c -- "- INFO: 后台退出$" "$log")" -eq 1 ] || e2e_fail "后台退出 not logged exactly once: $(cat "$log")"
grep -qx "ss" "$E2E_TMP/out.txt" || e2e_fail "no 'ss' line on stdout"
echo "tray_test: ok"
