#!/usr/bin/env bash
# Tessly.exe with a tray (trayer on the display): its Shell_NotifyIcon icon docks
# in the panel; closing the main window hides it and the program goes on; a left
# click on the icon shows the main window again; the menu's last item, "退出",
# ends the program with "后台退出" logged once and exit status 0.
. "$(dirname "$0")/lib.sh"
win_init "$@"
# Wine draws its own menus in Tahoma: linked to a CJK font, "主页" and "退出"
# show as text in a screenshot rather than as boxes.
win_reg_set 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' Tahoma REG_MULTI_SZ \
  'wqy-microhei.ttc,WenQuanYi Micro Hei'
wineserver -w  # win_display starts a persistent server of its own
win_display tray

win_start
win_wait_for win_logged "show_all_tasks" || win_fail "the tile never drew: $(cat "$WIN_OUT")"
win_wait_for win_has_window Tessly || win_fail "no main window"
main=$(win_window_id Tessly)
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
hidden() { ! viewable "$main"; }

# The icon: wine's shell (explorer.exe) embeds a window of its own in the panel.
panel=$(xdotool search --onlyvisible --name '^panel$' | head -n 1)
[ -n "$panel" ] || win_fail "no trayer panel"
read -r px py pw ph <<<"$(win_geometry "$panel")"
tray_icon() {
  xwininfo -root -tree | awk -v px="$px" -v py="$py" -v pw="$pw" -v ph="$ph" '
    /\("explorer.exe" "explorer.exe"\)/ {
      split($(NF-1), size, "x"); split($NF, at, "+")
      if (at[2] >= px && at[2] < px + pw && at[3] >= py && at[3] < py + ph && size[1] < pw) {
        print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit
      }
    }'
}
has_tray_icon() { [ -n "$(tray_icon)" ]; }
win_wait_for has_tray_icon || win_fail "no tray icon in the panel: $(xwininfo -root -tree | grep -A4 '"panel"')"
read -r ix iy <<<"$(tray_icon)"

# Closing the main window only hides it while there is a tray.
win_close_window "$main"
win_wait_for hidden || win_fail "closing did not hide the main window"
kill -0 "$WIN_PID" 2>/dev/null || win_fail "closing the main window ended the program"
win_has_window TesslyTile || win_fail "closing the main window took the tile away"

# A left click on the icon shows it again.
xdotool mousemove "$ix" "$iy" click 1
win_wait_for viewable "$main" || win_fail "a left click on the tray icon did not show the main window"

# A right click opens the menu: wine draws it as an override-redirect window of
# the program's own, above the icon.
menu_window() {
  local id
  for id in $(xwininfo -root -tree | awk '/\("tessly.exe" "tessly.exe"\)/ {print $1}'); do
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' && viewable "$id" && echo "$id" && return 0
  done
  return 1
}
xdotool mousemove "$ix" "$iy" click 3
win_wait_seconds 20 menu_window || win_fail "a right click on the tray icon opened no menu"
menu=$(menu_window)
read -r mx my mw mh <<<"$(win_geometry "$menu")"
if [ "$mh" -le 20 ] || [ "$mh" -ge 80 ]; then win_fail "the menu is ${mw}x$mh, not two items high"; fi
# On Windows SetForegroundWindow gives the menu the keyboard; under wine the
# keys follow the X focus, which stays on the main window, so move it there.
xdotool windowfocus "$menu"
# Up from no selection picks the last item: it turns highlighted, the first does
# not (pixels left of the texts).
white() { [ "$(win_pixel "$1" "$2")" = "255,255,255" ]; }
lower_picked() { ! white $((mx + 5)) $((my + mh * 3 / 4)) && white $((mx + 5)) $((my + mh / 4)); }
xdotool key Up
win_wait_seconds 10 lower_picked || win_fail "Up did not pick the last menu item"
[ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && win_screenshot "$TESSLY_WIN_SCREENSHOT"
xdotool key Return

win_expect_end "$WIN_PID" "退出"
[ "$WIN_STATUS" -eq 0 ] || win_fail "exit status $WIN_STATUS after 退出"
[ "$(win_log_text | grep -c -- " - INFO: 后台退出$")" -eq 1 ] || win_fail "后台退出 not logged exactly once"
tr -d '\r' <"$WIN_OUT" | grep -qx "ss" || win_fail "no 'ss' line on standard output: $(cat "$WIN_OUT")"
echo "PASS"
