#!/usr/bin/env bash
# The tile of Tessly.exe with five schedules: 300 x 372 (12 + 72 per card), and
# a drag across the right and bottom edges of a work area smaller than the
# screen snaps it back inside, 3 px from those edges, where its stored
# tile_geometry says it is. Once at 100 % and once on a screen scaled to 150 %,
# where the program counts in its own (device-independent) pixels and the X
# window is half as large again. Then, snapped to the bottom right, a sixth
# schedule moves it up and it keeps its 3 px from the bottom, and a close
# request from the window manager leaves it open. Then the tile's keys, and on
# two monitors side by side.
. "$(dirname "$0")/lib.sh"
win_init "$@"
win_display
# A taskbar's 40 px at the bottom.
win_work_area 1920 1040

# The tile's X geometry is "X Y W H"; its stored tile_geometry is JSON.
tile_is() { [ "$(win_geometry "$tile")" = "$1" ]; }
stored_geometry() { win_store_get "$WIN_DIR/my_setting.sqlite" tile_geometry; }
stored_is() { [ "$(stored_geometry)" = "$1" ]; }

names=(期末考试 "Project deadline" 生日 春节 "Trip to 青岛")
tags=(abcde fghij klmno pqrst uvwxy)
for i in "${!names[@]}"; do
  # Any count will do: the program counts the days again when it starts.
  win_store_put "$WIN_DIR/my_db.sqlite" "${names[$i]}" \
    "[\"${names[$i]}\", \"2031-0$((i + 1))-1$i\", \"0\", \"#080808\", \"${tags[$i]}\", \"white\"]"
done

# The tile before the drag and after it, on the X screen; the drag, from a
# point on the first card to one beyond the work area; and the place stored, in
# the program's own pixels. At 100 %: 1617 = 1920 - 300 - 3, 665 = 1040 - 372 -
# 3. At 150 % the screen is 1280 x 720 and the work area 1280 x 693 of the
# program's pixels: 977 = 1280 - 300 - 3, 318 = 693 - 372 - 3; on X everything
# is 1.5 times that (977 x 1.5 = 1465.5, which Qt rounds up).
cases=(
  # LogPixels  before           drag                 stored    after
  "96          20 20 300 372    150 100 1850 900     1617 665  1617 665 300 372"
  "144         30 30 450 558    150 100 1850 900     977 318   1466 477 450 558"
)
for case in "${cases[@]}"; do
  read -r dpi bx by bw bh x0 y0 x1 y1 want_x want_y ax ay aw ah <<<"$case"
  echo "== LogPixels $dpi"
  win_reg_set 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$dpi"
  # Each case starts from the default place, 20,20.
  rm -f "$WIN_DIR/my_setting.sqlite"
  win_start
  win_wait_for win_logged "show_all_tasks" || win_fail "the tile never drew: $(cat "$WIN_OUT")"
  win_wait_for win_has_window TesslyTile || win_fail "no tile"
  tile=$(win_window_id TesslyTile)
  want="$bx $by $bw $bh"
  win_wait_for tile_is "$want" ||
    win_fail "five cards: the tile is $(win_geometry "$tile") on X, not $want"
  [ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && win_screenshot "${TESSLY_WIN_SCREENSHOT%.png}-$dpi-before.png"

  win_drag "$x0" "$y0" "$x1" "$y1"
  stored="[[300, 372, $want_x, $want_y]]"
  win_wait_for stored_is "$stored" ||
    win_fail "stored tile_geometry $(stored_geometry), not $stored"
  want="$ax $ay $aw $ah"
  win_wait_for tile_is "$want" ||
    win_fail "after the drag the tile is $(win_geometry "$tile") on X, not $want"
  [ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && win_screenshot "${TESSLY_WIN_SCREENSHOT%.png}-$dpi-after.png"
  kill "$WIN_PID"
  win_expect_end "$WIN_PID" "SIGTERM"
done

# Snapped to the bottom right with five cards (where the drag at 100 % left
# it), a sixth schedule: at the next start the tile, now 444 px high, would
# run past the work area's bottom; it moves up to 1040 - 444 - 3 = 593.
echo "== growth and close"
win_reg_set 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 96
win_store_put "$WIN_DIR/my_setting.sqlite" tile_geometry "[[300, 372, 1617, 665]]"
win_store_put "$WIN_DIR/my_db.sqlite" 中秋 '["中秋", "2031-09-10", "0", "#080808", "zabcd", "white"]'
win_start
win_wait_for win_logged "show_all_tasks" || win_fail "growth: the tile never drew: $(cat "$WIN_OUT")"
win_wait_for win_has_window TesslyTile || win_fail "growth: no tile"
tile=$(win_window_id TesslyTile)
win_wait_for tile_is "1617 593 300 444" || win_fail "six cards: the tile is $(win_geometry "$tile") on X, not 1617 593"
win_wait_for stored_is "[[300, 444, 1617, 593]]" || win_fail "six cards: stored tile_geometry $(stored_geometry)"
# The window manager's close (what Alt+F4 asks as well) reaches the program as
# WM_CLOSE: refused.
win_close_window "$tile"
win_wait_for win_logged "the tile stays open" || win_fail "the close request was not refused"
kill -0 "$WIN_PID" || win_fail "the close request ended the program"
tile_is "1617 593 300 444" || win_fail "after the close request the tile is $(win_geometry "$tile") on X"
win_has_window TesslyTile || win_fail "the close request hid the tile"
kill "$WIN_PID"
win_expect_end "$WIN_PID" "SIGTERM"

# By keyboard, at 100 %: Ctrl+T in the main window activates the tile; Down
# and Return open the editor on the second card; Delete there asks, and Tab
# from "取消" to "确认" and Space delete that card's schedule.
echo "== keys"
win_reg_set 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 96
win_start
win_wait_for win_logged "show_all_tasks" || win_fail "keys: the tile never drew: $(cat "$WIN_OUT")"
win_wait_for win_has_window Tessly || win_fail "keys: no main window"
win_wait_for win_has_window TesslyTile || win_fail "keys: no tile"
main=$(win_window_id Tessly)
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
timeout 20 xdotool windowactivate --sync "$main" 2>/dev/null || true
win_wait_for active_is "$main" || win_fail "keys: the main window is not active"
# Under wine the X server's active window stays the main window's: that the
# keys reach the tile shows in the amber focus mark on the left edge of the
# current card (x 12 in the tile, cards 72 px apart), and in what they open.
tile=$(win_window_id TesslyTile)
read -r tx ty _ <<<"$(win_geometry "$tile")"
mark_on() { [ "$(win_pixel $((tx + 12)) $((ty + 42 + 72 * $1)))" = "255,193,7" ]; }
xdotool key ctrl+t
win_wait_for mark_on 0 || win_fail "keys: no focus mark on the first card after Ctrl+T ($(win_pixel $((tx + 12)) $((ty + 42))))"
xdotool key Down
win_wait_for mark_on 1 || win_fail "keys: no focus mark on the second card after Down"
xdotool key Return
win_wait_for win_has_window 修改日程 || win_fail "keys: Return opened no editor"
win_close_window "$(win_window_id 修改日程)"
win_wait_for sh -c '! xdotool search --onlyvisible --name "^修改日程\$"' || win_fail "keys: the editor did not close"
# Where the focus goes when the editor closes is wine's affair: come back to
# the second card the way a user would.
timeout 20 xdotool windowactivate --sync "$main" 2>/dev/null || true
win_wait_for active_is "$main" || win_fail "keys: the main window is not active again"
# On a loaded machine wine may take the window's activation a moment after
# the X server reports it, and a key sent in between goes nowhere: the key is
# pressed again, at most three times, each given 20 s.
pressed_mark=no
for _ in 1 2 3; do
  xdotool key ctrl+t
  if win_wait_seconds 20 mark_on 0; then pressed_mark=yes && break; fi
done
[ "$pressed_mark" = yes ] || win_fail "keys: no focus mark on the first card after the second Ctrl+T"
xdotool key Down
win_wait_for mark_on 1 || win_fail "keys: no focus mark on the second card after the second Down"
xdotool key Delete
win_wait_for win_has_window 删除日程 || win_fail "keys: Delete did not ask"
xdotool key Tab space
second_gone() { ! win_store_get "$WIN_DIR/my_db.sqlite" "Project deadline" >/dev/null 2>&1; }
win_wait_for second_gone || win_fail "keys: the second card's schedule is still stored"
win_store_get "$WIN_DIR/my_db.sqlite" 期末考试 >/dev/null || win_fail "keys: the first card's schedule went too"
kill "$WIN_PID"
win_expect_end "$WIN_PID" "SIGTERM"

# Two 1280x800 monitors side by side, at 100 %: one 2560x800 Xvfb screen that
# RandR splits in two, which wine sees through Xinerama once told to leave
# RandR alone (through RandR it would see one output). Each drag holds the
# card 150, 42 from the tile's corner; the pointer at release picks the
# monitor: onto the second one the tile stays; across that one's right and
# bottom edges it is put back 3 px inside them; back across the primary's
# right edge with the pointer on the primary it meets the primary's bound.
echo "== two monitors"
rm -f "$WIN_DIR/my_db.sqlite" "$WIN_DIR/my_setting.sqlite"
win_run_within 30 "wineserver -k" wineserver -k >/dev/null 2>&1 || true
win_server_ended
win_reg_set 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 96
win_reg_set 'HKCU\Software\Wine\X11 Driver' UseXRandR REG_SZ N
win_server_ended
for n in $(seq 191 240); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
done
Xvfb :$n -screen 0 2560x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
WIN_PIDS+=($!)
export DISPLAY=:$n
win_wait_for xdpyinfo || win_fail "no 2560x800 X server"
openbox >/dev/null 2>&1 &
WIN_PIDS+=($!)
xrandr --setmonitor left 1280/339x800/212+0+0 screen >/dev/null || win_fail "cannot lay out the left monitor"
xrandr --setmonitor right 1280/339x800/212+1280+0 none >/dev/null || win_fail "cannot lay out the right monitor"
heads=$(xdpyinfo -ext XINERAMA | grep "head #" | tr -s ' ' | paste -sd,)
[ "$heads" = " head #0: 1280x800 @ 0,0, head #1: 1280x800 @ 1280,0" ] || win_fail "monitors: $heads"
win_server_start
win_store_put "$WIN_DIR/my_db.sqlite" 期末考试 '["期末考试", "2031-01-10", "0", "#080808", "abcde", "white"]'
win_start
win_wait_for win_logged "show_all_tasks" || win_fail "two monitors: the tile never drew: $(cat "$WIN_OUT")"
win_wait_for win_has_window TesslyTile || win_fail "two monitors: no tile"
tile=$(win_window_id TesslyTile)
win_wait_for tile_is "20 20 300 84" || win_fail "two monitors: the tile is $(win_geometry "$tile") on X"
moves=(
  # to X Y      lands at X Y   what
  "1620 320     1620 320       onto the second monitor"
  "2400 740     2257 713       across the second monitor's right and bottom edges"
  "1100 300     977 300        back across the primary's right edge, pointer on the primary"
)
for move in "${moves[@]}"; do
  read -r tx ty wx wy what <<<"$move"
  read -r x y _ <<<"$(win_geometry "$tile")"
  win_drag $((x + 150)) $((y + 42)) $((tx + 150)) $((ty + 42))
  win_wait_for stored_is "[[300, 84, $wx, $wy]]" ||
    win_fail "$what: stored tile_geometry $(stored_geometry), not (300, 84, $wx, $wy)"
  win_wait_for tile_is "$wx $wy 300 84" || win_fail "$what: the tile is $(win_geometry "$tile") on X"
done
kill "$WIN_PID"
win_ended "$WIN_PID" || win_fail "the program did not end"
echo "PASS"
