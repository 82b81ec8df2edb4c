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
e2e_wait_for_log "$E2E_TMP/out.txt"
log=$(ls "$E2E_DIR"/logs/*.log)
e2e_wait_for grep -q "show_all_tasks" "$log" || e2e_fail "the tile never drew: $(cat "$log")"
main=$(e2e_window_id Tessly)
[ -n "$main" ] || e2e_fail "no main window"

# The close button hides it; the program goes on.
e2e_close_window "$main"
hidden() { ! e2e_viewable "$main"; }
e2e_wait_for hidden || e2e_fail "close did not hide the main window"
sleep 0.5
kill -0 $pid || e2e_fail "closing with a tray ended the program"

# The tray icon: the program's window embedded in the panel.
icon=$(xwininfo -root -tree | grep -E '"Tessly": \("Tessly" "Tessly"\)  [0-9]+x[0-9]+' |
  awk '$0 ~ /22x22|24x24|16x16/ {print $NF; exit}')
[ -n "$icon" ] || e2e_fail "no tray icon in the panel: $(xwininfo -root -tree | grep -iE 'tessly|panel')"
ix=$(echo "$icon" | cut -d+ -f2); iy=$(echo "$icon" | cut -d+ -f3)
cx=$((ix + 11)); cy=$((iy + 11))
xdotool mousemove "$cx" "$cy" click 1
shown() { e2e_viewable "$main"; }
e2e_wait_for shown || e2e_fail "a click on the tray icon did not show the main window"

# Right click: the menu "主页", "退出"; pick the second item.
xdotool mousemove "$cx" "$cy" click 3
sleep 0.7
xdotool key Down Down Return
e2e_ended $pid || e2e_fail "退出 did not end the program"
wait $pid || e2e_fail "exit status $?"
[ "$(grep -c -- "- INFO: 后台退出$" "$log")" -eq 1 ] || e2e_fail "后台退出 not logged exactly once: $(cat "$log")"
grep -qx "ss" "$E2E_TMP/out.txt" || e2e_fail "no 'ss' line on stdout"
echo "tray_test: ok"
