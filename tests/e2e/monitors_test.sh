#!/usr/bin/env bash
# The tile on two 1280x800 monitors side by side, through the developer
# preview: dragged onto the second monitor it stays there; dropped across that
# monitor's edges it is put back inside them; dropped across the primary's
# right edge with the pointer still on the primary it snaps as before; its
# place is stored each time. A start at a stored place on the second monitor
# keeps it; the same start with the second monitor gone (a one-screen display)
# brings the tile back in view.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
# One 2560x800 screen that RandR splits into two monitors side by side, the
# left one primary. (Xvfb's own Xinerama would stack two screens at the same
# origin, and Qt takes its screens from RandR.) The monitors stay while
# openbox, a client, keeps the server from resetting.
E2E_XVFB_SCREENS="-screen 0 2560x800x24" e2e_display
xrandr --setmonitor left 1280/339x800/212+0+0 screen >/dev/null || e2e_fail "cannot lay out the left monitor"
xrandr --setmonitor right 1280/339x800/212+1280+0 none >/dev/null || e2e_fail "cannot lay out the right monitor"
monitors=$(xrandr --listactivemonitors | awk 'NR > 1 {print $2, $3}' | paste -sd,)
[ "$monitors" = "left 1280/339x800/212+0+0,right 1280/339x800/212+1280+0" ] || e2e_fail "monitors: $monitors"

preview=$E2E_BUILD_DIR/src/tile/tessly-tile-preview
[ -x "$preview" ] || e2e_fail "no $preview (build the target tessly-tile-preview)"
store=$(dirname "$0")/../windows/store_value.py
dir=$E2E_TMP/prog
mkdir -p "$dir"
"$preview" "$dir" --add "考试" "$(date -d '+10 days' +%F)" 2>/dev/null
settings=$dir/my_setting.sqlite

pid=
geometry() { # "X Y W H" of the tile
  local id
  id=$(e2e_window_id TesslyTile)
  [ -n "$id" ] || return 0
  xwininfo -id "$id" |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}'
}
stored() { python3 "$store" get "$settings" tile_geometry; }
start_tile() { # EXPECTED "X Y W H" once the card is drawn
  : >"$E2E_TMP/out.txt"
  "$preview" "$dir" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
  pid=$!
  E2E_PIDS+=($pid)
  e2e_wait_for grep -q "INFO: show_all_tasks" "$dir/logs/tile-preview.log" ||
    e2e_fail "no card drawn: $(cat "$E2E_TMP/err.txt")"
  e2e_wait_for test "$(geometry)" = "$1" || e2e_fail "tile at $(geometry) after the start, expected $1"
}
stop_tile() {
  kill "$pid"
  e2e_expect_end "$pid" "the tile preview, stopped"
  : >"$dir/logs/tile-preview.log"
}
drag_to() { # X Y: the tile, held 150, 42 from its corner, dropped at X, Y
  local x y w h
  read -r x y w h <<<"$(geometry)"
  pointer_drag $((x + 150)) $((y + 42)) $(($1 + 150)) $(($2 + 42))
}
expect_drop() { # what "X Y" of the tile after the drop, stored and shown
  e2e_wait_for test "$(stored)" = "[[300, 84, ${2% *}, ${2#* }]]" ||
    e2e_fail "$1: stored $(stored), expected (300, 84, ${2% *}, ${2#* }); tile at $(geometry)"
  e2e_wait_for test "$(geometry)" = "$2 300 84" || e2e_fail "$1: tile at $(geometry), expected $2"
}

offset=$(python3 "$store" get "$settings" tile_auto_margin_length | tr -d '[]')
[ "$offset" = 3 ] || e2e_fail "the stored snapping offset is $offset, not the default 3"

# --- One card at the default place.
start_tile "20 20 300 84"

# Onto the second monitor.
drag_to 1620 320
expect_drop "dragged onto the second monitor" "1620 320"

# Across the second monitor's right and bottom edges, the pointer on it.
drag_to 2400 740
expect_drop "dropped across the second monitor's right and bottom edges" "$((2560 - 300 - offset)) $((800 - 84 - offset))"

# Across its left edge (the tile reaches back onto the primary) with the
# pointer (at 1350) on the second monitor: kept inside the second one.
drag_to 1200 300
expect_drop "dropped across the second monitor's left edge" "$((1280 + offset)) 300"

# Back across the primary's right edge with the pointer (at 1250) on the
# primary: the primary's bound, as on a single monitor.
drag_to 1100 300
expect_drop "dropped across the primary's right edge" "$((1280 - 300 - offset)) 300"
stop_tile

# --- A start at a stored place on the second monitor keeps it.
python3 "$store" put "$settings" tile_geometry "[[300, 84, 2100, 400]]" || e2e_fail "cannot store tile_geometry"
start_tile "2100 400 300 84"
[ "$(stored)" = "[[300, 84, 2100, 400]]" ] || e2e_fail "a place on the second monitor was replaced by $(stored)"
grep -q "is on no screen" "$dir/logs/tile-preview.log" && e2e_fail "a place on the second monitor was taken as lost"
stop_tile

# --- The same start with the second monitor gone (one 1920x1080 screen): the
# tile is brought back in view on the one that is left, and the place stored.
e2e_display
start_tile "$((1920 - 300)) 400 300 84"
[ "$(stored)" = "[[300, 84, $((1920 - 300)), 400]]" ] || e2e_fail "the rescued place was not stored: $(stored)"
grep -q "is on no screen" "$dir/logs/tile-preview.log" || e2e_fail "no record of the rescue in the log"
stop_tile
echo "monitors: ok"
