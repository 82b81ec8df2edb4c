#!/usr/bin/env bash
# The tile's own background lets the desktop through: the margin and the gap
# between two cards show the desktop, not black, while the cards are #080808;
# and a press in that gap still drags the tile (on Windows the background keeps
# an alpha of 1: a layered window lets clicks through where its alpha is 0).
#
# Windows always composes its windows; a bare X server does not, and wine then
# shows the see-through pixels of its 32-bit window black. So a compositor runs
# here: xcompmgr, which paints the desktop grey (a root colour set with xsetroot
# does not reach it).
. "$(dirname "$0")/lib.sh"
win_init "$@"
command -v xcompmgr >/dev/null || {
  echo "SKIP: no xcompmgr"
  exit 77
}
win_display
xcompmgr >/dev/null 2>&1 &
WIN_PIDS+=($!)
desktop_drawn() { [ "$(win_pixel 1900 1060)" != 0,0,0 ]; }
win_wait_for desktop_drawn || win_fail "the desktop stays black under the compositor"
desktop=$(win_pixel 1900 1060)

# The tile's X geometry is "X Y W H"; its stored tile_geometry is JSON.
tile_is() { [ "$(win_geometry "$tile")" = "$1" ]; }
stored_geometry() { win_store_get "$WIN_DIR/my_setting.sqlite" tile_geometry; }
stored_is() { [ "$(stored_geometry)" = "$1" ]; }

win_store_put "$WIN_DIR/my_db.sqlite" 期末考试 '["期末考试", "2031-01-10", "0", "#080808", "abcde", "white"]'
win_store_put "$WIN_DIR/my_db.sqlite" 生日 '["生日", "2031-03-12", "0", "#080808", "fghij", "white"]'

win_start
win_wait_for win_logged "show_all_tasks" || win_fail "the tile never drew: $(cat "$WIN_OUT")"
win_wait_for win_has_window TesslyTile || win_fail "no tile"
tile=$(win_window_id TesslyTile)
# Two cards: 12 + 2 x 72 high, at the default place 20,20.
win_wait_for tile_is "20 20 300 156" ||
  win_fail "two cards: the tile is $(win_geometry "$tile"), not 20 20 300 156"
shot=$WIN_TMP/tile.png
win_screenshot "$shot"
[ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && cp "$shot" "$TESSLY_WIN_SCREENSHOT"

pixel() {
  convert "$shot" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}
# near R,G,B WANT: each channel within 2 of WANT's (an alpha of 1 darkens by 1/255).
near() {
  local a b i
  IFS=, read -r -a a <<<"$1"
  IFS=, read -r -a b <<<"$2"
  for i in 0 1 2; do
    [ "${a[$i]}" -ge $((b[i] - 2)) ] && [ "${a[$i]}" -le $((b[i] + 2)) ] || return 1
  done
}
# The cards span x 32..307 and y 32..91 and 104..163 on the screen.
while read -r what x y want; do
  got=$(pixel "$x" "$y")
  near "$got" "$want" || win_fail "$what at $x,$y is $got, not $want"
done <<EOF
gap-between-cards 170 98 $desktop
left-margin 26 60 $desktop
top-margin 250 25 $desktop
bottom-margin 170 170 $desktop
right-margin 315 130 $desktop
first-card 180 35 8,8,8
second-card 300 160 8,8,8
EOF

# Dragged by the gap between the cards: the tile moves by as much.
win_drag 170 98 670 398
stored="[[300, 156, 520, 320]]"
win_wait_for stored_is "$stored" ||
  win_fail "dragged by the gap: stored tile_geometry $(stored_geometry), not $stored"
win_wait_for tile_is "520 320 300 156" ||
  win_fail "dragged by the gap: the tile is at $(win_geometry "$tile"), not 520 320 300 156"
echo PASS
