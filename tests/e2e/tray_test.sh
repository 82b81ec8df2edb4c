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
kill -0 $pid || e2e_fail "closing with a tray ended the program"
grep -q "后台退出" "$log" && e2e_fail "closing with a tray went through exit"

# The tray icon: the program's window embedded in the panel (the click below
# showing the main window proves the program went on after the close).
tray_icon() {
  xwininfo -root -tree | grep -E '"Tessly": \("Tessly" "Tessly"\)  [0-9]+x[0-9]+' |
    awk '$0 ~ /22x22|24x24|16x16/ {print $NF; exit}'
}
has_tray_icon() { [ -n "$(tray_icon)" ]; }
e2e_wait_for has_tray_icon || e2e_fail "no tray icon in the panel: $(xwininfo -root -tree | grep -iE 'tessly|panel')"
icon=$(tray_icon)
ix=$(echo "$icon" | cut -d+ -f2); iy=$(echo "$icon" | cut -d+ -f3)
cx=$((ix + 11)); cy=$((iy + 11))
xdotool mousemove "$cx" "$cy" click 1
shown() { e2e_viewable "$main"; }
e2e_wait_for shown || e2e_fail "a click on the tray icon did not show the main window"

# Right click: the menu "主页", "退出", an override-redirect window of the
# program's own (the icon is another, 22x22).
menu_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' || continue
    xwininfo -id "$id" | grep -q 'Height: 22$' && continue
    echo "$id"
    return 0
  done
  return 1
}
xdotool mousemove "$cx" "$cy" click 3
e2e_wait_for menu_window || e2e_fail "a right click on the tray icon opened no menu"
read -r mx my mw mh <<<"$(xwininfo -id "$(menu_window)" |
  awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}')"
if [ "$mh" -le 20 ] || [ "$mh" -ge 80 ]; then e2e_fail "the menu is ${mw}x$mh, not two items high"; fi
# The pointer on the second item picks it: it turns highlighted, the first
# stays white (pixels left of the texts). Then a click. (Keys typed now could
# beat the menu's keyboard grab and reach the main window; the pointer's
# events go to the window under it.)
white() { pixel_is "$1" "$2" 255,255,255; }
lower_picked() { ! white $((mx + 5)) $((my + mh * 3 / 4)) && white $((mx + 5)) $((my + mh / 4)); }
xdotool mousemove $((mx + mw / 2)) $((my + mh * 3 / 4))
e2e_wait_for lower_picked || e2e_fail "the pointer on the menu's second item did not pick it"
xdotool click 1
e2e_expect_end $pid "退出"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_STATUS after 退出"
[ "$(grep -c -- "- INFO: 后台退出$" "$log")" -eq 1 ] || e2e_fail "后台退出 not logged exactly once: $(cat "$log")"
grep -qx "ss" "$E2E_TMP/out.txt" || e2e_fail "no 'ss' line on stdout"
echo "tray_test: ok"
