#!/usr/bin/env bash
# The tile as users see it, through the developer preview on a program
# directory with three schedules: its size and place, dark cards where they
# must be and none elsewhere, a window with an alpha channel whose background
# looks black without a compositor and shows the desktop through with one,
# the corner radius, a drag with xdotool that stores the new place, and KWin's
# blur property only where the window manager advertises it.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
# A missing tool is a failure, not a case left out: scripts/install-deps.sh
# installs them all.
for tool in python3 xcompmgr xprop xwininfo xdotool convert import; do
  command -v "$tool" >/dev/null || e2e_fail "no $tool (scripts/install-deps.sh installs it)"
done
e2e_display

preview=$E2E_BUILD_DIR/src/tile/tessly-tile-preview
[ -x "$preview" ] || e2e_fail "no $preview (build the target tessly-tile-preview)"
dir=$E2E_TMP/prog
mkdir -p "$dir"
# preview ARGS...: a one-off run of the preview that stores something.
preview() {
  e2e_run_within 30 "tessly-tile-preview $*" "$preview" "$dir" "$@" 2>/dev/null || e2e_fail "tessly-tile-preview $*"
}
preview --add "考试" "$(date -d '+10 days' +%F)"
preview --add "生日" "$(date -d '+3 days' +%F)"
preview --add "今天" "$(date +%F)"

card=8,8,8
pid=
start_tile() {
  : >"$E2E_TMP/out.txt"
  "$preview" "$dir" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
  pid=$!
  E2E_PIDS+=($pid)
  e2e_wait_for grep -q "INFO: show_all_tasks" "$dir/logs/tile-preview.log" || e2e_fail "no cards drawn: $(cat "$E2E_TMP/err.txt")"
  e2e_wait_for test -n "$(e2e_window_id TesslyTile)" || e2e_fail "no tile window"
}
stop_tile() {
  kill "$pid"
  e2e_expect_end "$pid" "the tile preview after SIGTERM"
  : >"$dir/logs/tile-preview.log"
}
# expect_pixel X Y WANT what: the pixel turns WANT within 10 s (the paint
# follows the mapping, and each change, a moment later).
expect_pixel() {
  wait_seconds 10 pixel_is "$1" "$2" "$3" || e2e_fail "$4: pixel ($1, $2) is $(e2e_pixel "$1" "$2"), expected $3"
}
# expect_not_pixel X Y UNWANTED what: the pixel is not UNWANTED now. Only
# meaningful once a pixel drawn in the same paint has been seen.
expect_not_pixel() {
  local got
  got=$(e2e_pixel "$1" "$2")
  [ "$got" != "$3" ] || e2e_fail "$4: pixel ($1, $2) is $got"
}
geometry() {  # "X Y W H" of the tile
  xwininfo -id "$(e2e_window_id TesslyTile)" |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}'
}
geometry_is() { [ "$(geometry)" = "$1" ]; }
# bright_in X Y W H: the brightest pixel of that screen area is near white.
bright_in() {
  local bright
  bright=$(import -window root -crop "${3}x$4+$1+$2" -colorspace Gray -format "%[fx:maxima]" info: 2>/dev/null)
  awk -v b="$bright" 'BEGIN{exit !(b > 0.9)}'
}

# --- Three cards at the default place: 300 x (12 + 3 * 72).
start_tile
e2e_wait_for geometry_is "20 20 300 228" || e2e_fail "tile geometry $(geometry)"
for i in 0 1 2; do
  top=$((20 + 12 + 72 * i))
  expect_pixel 170 $((top + 30)) $card "middle of card $i"
  expect_pixel 33 $((top + 1)) $card "square top-left corner of card $i"
  expect_pixel 170 $((top + 60 + 6)) 0,0,0 "gap below card $i"
  # White text on the card.
  wait_seconds 10 bright_in 32 $top 276 60 || e2e_fail "no text on card $i"
done
e2e_screenshot "$E2E_TMP/tile.png"
cp "$E2E_TMP/tile.png" "$E2E_BUILD_DIR/tile_preview.png" 2>/dev/null || true
expect_pixel 25 80 0,0,0 "left margin of the tile"
expect_not_pixel 170 270 $card "below the tile"
expect_not_pixel 340 60 $card "right of the tile"

# The background is painted see-through on a window with alpha: without a
# compositor (none runs here) the X server shows it as the black it is.
depth=$(xwininfo -id "$(e2e_window_id TesslyTile)" | awk '/Depth:/{print $2}')
[ "$depth" = 32 ] || e2e_fail "the tile's window has depth $depth, not 32 (no alpha channel)"

# Openbox does not advertise KWin's blur: no property is set.
xprop -id "$(e2e_window_id TesslyTile)" _KDE_NET_WM_BLUR_BEHIND_REGION | grep -q "not found" ||
  e2e_fail "blur property set without the window manager's support"

# --- A drag by the card moves the tile and stores its place. The press turns
# the tile's background grey until the release.
grey=190,190,190
xdotool mousemove 170 62 mousedown 1
expect_pixel 25 80 $grey "the tile's margin while pressed"
xdotool mousemove 300 162
e2e_wait_for geometry_is "150 120 300 228" || e2e_fail "tile half-way through the drag at $(geometry)"
xdotool mousemove 400 262
e2e_wait_for geometry_is "250 220 300 228" || e2e_fail "tile at the end of the drag at $(geometry)"
xdotool mouseup 1
e2e_wait_for grep -q "写入数据库成功" "$E2E_TMP/out.txt" || e2e_fail "no save after the drag: $(cat "$E2E_TMP/out.txt")"
expect_pixel 255 300 0,0,0 "the tile's margin after the release"
expect_pixel 400 262 $card "the card under the pointer after the drag"
stop_tile

# --- Restarted with rounded corners: at the stored place, the corner is cut.
preview --set task_radius 25
start_tile
e2e_wait_for geometry_is "250 220 300 228" || e2e_fail "restarted tile at $(geometry), not at the stored place"
expect_pixel $((250 + 150)) $((220 + 42)) $card "middle of the rounded card"
expect_not_pixel $((250 + 13)) $((220 + 13)) $card "rounded top-left corner"
stop_tile

# --- Under a compositor the desktop (xcompmgr paints it grey) shows between
# the cards (blurred, where the compositor offers a blur); the cards stay as
# drawn.
xcompmgr >/dev/null 2>&1 &
compositor=$!
E2E_PIDS+=($compositor)
desktop_drawn() { ! pixel_is 1800 1000 0,0,0; }
wait_seconds 10 desktop_drawn || e2e_fail "the desktop stays black under the compositor: nothing to see through to"
desktop=$(e2e_pixel 1800 1000)
start_tile
expect_pixel $((250 + 150)) $((220 + 42)) $card "a card under the compositor"
expect_pixel $((250 + 150)) $((220 + 12 + 60 + 6)) "$desktop" "the desktop between the cards"
expect_pixel $((250 + 5)) $((220 + 100)) "$desktop" "the desktop in the tile's margin"
e2e_screenshot "$E2E_TMP/composited.png"
cp "$E2E_TMP/composited.png" "$E2E_BUILD_DIR/tile_preview_composited.png" 2>/dev/null || true
stop_tile
kill "$compositor"
e2e_expect_end "$compositor" "xcompmgr after SIGTERM"

# --- A window manager that advertises the blur gets the property, removed
# while the tile is pressed (the grey drag look) and set again on release.
# (xprop cannot append to an atom list: Xlib through python's ctypes does.)
python3 - <<'PY' || e2e_fail "could not advertise the blur on the root window"
import ctypes as c
x = c.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.argtypes = [c.c_char_p]
x.XOpenDisplay.restype = c.c_void_p
x.XCloseDisplay.argtypes = [c.c_void_p]
x.XDefaultRootWindow.argtypes = [c.c_void_p]
x.XDefaultRootWindow.restype = c.c_ulong
x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
x.XInternAtom.restype = c.c_ulong
x.XChangeProperty.argtypes = [c.c_void_p, c.c_ulong, c.c_ulong, c.c_ulong, c.c_int, c.c_int, c.c_void_p, c.c_int]
d = x.XOpenDisplay(None)
blur = (c.c_long * 1)(x.XInternAtom(d, b"_KDE_NET_WM_BLUR_BEHIND_REGION", 0))
# XA_ATOM is 4, PropModeAppend 2.
x.XChangeProperty(d, x.XDefaultRootWindow(d), x.XInternAtom(d, b"_NET_SUPPORTED", 0), 4, 32, 2, blur, 1)
x.XCloseDisplay(d)
PY
xprop -root _NET_SUPPORTED | grep -q "_NET_WM_STATE.*_KDE_NET_WM_BLUR_BEHIND_REGION" || e2e_fail "root list: $(xprop -root _NET_SUPPORTED)"
start_tile
wid=$(e2e_window_id TesslyTile)
e2e_wait_for sh -c "xprop -id $wid _KDE_NET_WM_BLUR_BEHIND_REGION | grep -q CARDINAL" ||
  e2e_fail "no blur property under Acrylic"
xdotool mousemove 400 262 mousedown 1
e2e_wait_for sh -c "xprop -id $wid _KDE_NET_WM_BLUR_BEHIND_REGION | grep -q 'not found'" ||
  e2e_fail "blur property kept during a press"
xdotool mouseup 1
e2e_wait_for sh -c "xprop -id $wid _KDE_NET_WM_BLUR_BEHIND_REGION | grep -q CARDINAL" ||
  e2e_fail "blur property not set again on release"
stop_tile
echo "tile preview: ok"
