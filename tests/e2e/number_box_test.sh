#!/usr/bin/env bash
# A number typed into a slider's number box on the Control tab, driven with
# the keyboard alone: Return takes it as a move of the slider, held to the
# slider's range. The tile, whose height the stored card height sets
# (12 + (height + 12) per card), shows it at once, and so does the next start.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
for tool in xdotool xwininfo; do
  command -v "$tool" >/dev/null || e2e_fail "no $tool (scripts/install-deps.sh installs it)"
done
e2e_display
e2e_program_dir
preview=$E2E_BUILD_DIR/src/tile/tessly-tile-preview
[ -x "$preview" ] || e2e_fail "no $preview (build the target tessly-tile-preview)"
e2e_run_within 30 "adding a schedule" "$preview" "$E2E_DIR" --add "考试" "$(date -d '+10 days' +%F)" >/dev/null 2>&1 ||
  e2e_fail "could not add a schedule"

tile_height() {
  xwininfo -id "$(e2e_window_id TesslyTile)" 2>/dev/null | awk '/Height/{print $NF}'
}
tile_height_is() { [ "$(tile_height)" = "$1" ]; }
start() {
  "$E2E_DIR/Tessly" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
  pid=$!
  E2E_PIDS+=($pid)
  e2e_wait_for e2e_has_window TesslyTile || e2e_fail "no tile window: $(cat "$E2E_TMP/err.txt")"
}

start
e2e_wait_for tile_height_is 84 || e2e_fail "one card of the default height 60: tile $(tile_height) px tall, expected 84"

# The focus starts on the tab bar: Ctrl+Tab shows the Control tab, whose first
# controls are the height slider and its number box.
main=$(e2e_window_id Tessly)
timeout 20 xdotool windowactivate --sync "$main" || e2e_fail "could not activate the main window"
xdotool key --window "$main" ctrl+Tab Tab Tab
# type VALUE: replaces the box's text and presses Return.
type_value() {
  xdotool key --window "$main" ctrl+a
  xdotool type --window "$main" "$1"
  xdotool key --window "$main" Return
}
type_value 70
e2e_wait_for tile_height_is 94 || e2e_fail "typed 70: tile $(tile_height) px tall, expected 94"
type_value 999
e2e_wait_for tile_height_is 104 || e2e_fail "typed 999, held to 80: tile $(tile_height) px tall, expected 104"
kill -TERM $pid
e2e_expect_end $pid "SIGTERM"

start
e2e_wait_for tile_height_is 104 || e2e_fail "the next start: tile $(tile_height) px tall, expected 104 (stored 80)"
kill -TERM $pid
e2e_expect_end $pid "SIGTERM"
echo "number_box_test: ok"
