#!/usr/bin/env bash
# A schedule that comes back every lunar year, made by keys alone: Ctrl+N in
# the main window, a name, last year's 春节 as the date, Tab to "重复" and
# "每年（农历）" chosen with the arrow keys, confirmed. The tile then shows this year's 春节 and its count, on the screen
# reader's bus too; the schedules file holds that date as a plain record, and
# the rule (lunar, from last year's date) is in my_repeat.sqlite.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/atspi_lib.sh"

here=$(dirname "$0")
store_get() { python3 "$here/../windows/store_value.py" get "$E2E_DIR/$1" "$2"; }

# 春节 (正月初一) of the years around now.
spring_festival() {
  case $1 in
    2024) echo 2024-02-10 ;; 2025) echo 2025-01-29 ;; 2026) echo 2026-02-17 ;; 2027) echo 2027-02-06 ;;
    2028) echo 2028-01-26 ;; 2029) echo 2029-02-13 ;; 2030) echo 2030-02-03 ;; 2031) echo 2031-01-23 ;;
    *) e2e_fail "no 春节 known for $1: extend the list" ;;
  esac
}
year=$(date +%Y)
last=$(spring_festival $((year - 1)))
next=$(spring_festival "$year")
[[ "$next" < "$(date +%F)" ]] && next=$(spring_festival $((year + 1)))
# Counted in normal mode: a date n days ahead shows n.
days=$((($(date -d "$next" +%s) - $(date -d "$(date +%F)" +%s)) / 86400))

start_tessly

timeout 20 xdotool windowactivate --sync "$main" 2>/dev/null || e2e_fail "cannot activate the main window"
e2e_wait_for active_is "$main" || e2e_fail "the main window is not active"
xdotool key ctrl+n
e2e_wait_for has_window 新建日程 || e2e_fail "Ctrl+N opened no editor"
e2e_wait_for focused_is "text|日程名称|*" || e2e_fail "the editor did not open with the focus on the name: $(atspi focused)"
xdotool type --delay 20 "Spring"
tab_to "text|*|????-??-??"
xdotool key ctrl+a
xdotool type --delay 20 "$last"
# The box reads as its choice ("不重复"); its label "重复" is its buddy.
tab_to "combo box|*"
xdotool key Down Down
e2e_wait_for focused_is "combo box|每年（农历）|*" || e2e_fail "Down Down did not choose 每年（农历）: $(atspi focused)"
tab_to "push button|确认|*"
xdotool key space
e2e_wait_for no_window 新建日程 || e2e_fail "the editor did not close"

record_is() { [ "$(store_get my_db.sqlite Spring)" = "[\"Spring\", \"$next\", \"$((days - 1))\", \"#080808\", \"$1\", \"white\"]" ]; }
tag=$(store_get my_db.sqlite Spring | python3 -c 'import json, sys; print(json.load(sys.stdin)[4])') ||
  e2e_fail "no schedule Spring was stored"
record_is "$tag" || e2e_fail "Spring stored as $(store_get my_db.sqlite Spring), not on $next with $((days - 1))"
[ "$(store_get my_repeat.sqlite Spring)" = "[\"yearly_lunar\", \"$last\"]" ] ||
  e2e_fail "the rule stored: $(store_get my_repeat.sqlite Spring)"
e2e_wait_for dump_is "list item|Spring, $next, ${days}天" || e2e_fail "the tile on the bus:
$(cat "$E2E_TMP/dump.txt")
wanted: list item|Spring, $next, ${days}天"
echo "repeat_keys_test: ok"
