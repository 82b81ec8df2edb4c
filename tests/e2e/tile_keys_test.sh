#!/usr/bin/env bash
# The tile for a screen reader and by keyboard alone. With three schedules, the
# screen-reader bus (AT-SPI) shows the tile as a list of three items named by
# what the cards show. Then only keys: Ctrl+T from the main window puts the
# focus on the first card; Down and Return open the editor on the second; its
# date is changed and confirmed; Esc goes back to the main window, Ctrl+T to the
# cards, Delete asks with the focus on "取消" (Space keeps the schedule), and a
# second Delete confirmed with "确认" removes it, which a listening screen
# reader hears of. The store is read after each step. Last, an item's default
# action opens its editor. (The main window is activated once with xdotool
# windowactivate, as a user would click it; the dialogs are walked with Tab
# and Space, which work whatever their own Return and focus rules.)
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/atspi_lib.sh"

here=$(dirname "$0")
store_get() { python3 "$here/../windows/store_value.py" get "$E2E_DIR/my_db.sqlite" "$1"; }
stored_names() {
  python3 -c 'import sqlite3, sys; print(" ".join(sorted(k for (k,) in sqlite3.connect(sys.argv[1]).execute("SELECT key FROM \"unnamed\""))))' \
    "$E2E_DIR/my_db.sqlite"
}
put() {
  python3 "$here/../windows/store_value.py" put "$E2E_DIR/my_db.sqlite" "$1" \
    "[\"$1\", \"$2\", \"0\", \"#080808\", \"$3\", \"white\"]" || e2e_fail "cannot store $1"
}
day() { date -d "+$1 days" +%F; }

# Counted in normal mode: a date n days ahead shows n.
put 期末考试 "$(day 30)" aaaaa
put 春节 "$(day 60)" bbbbb
put 生日 "$(day 10)" ccccc
new_date=$(day 45)

start_tessly

# The dump: three list items, nearest date first, each inside the list.
want_dump="list item|生日, $(day 10), 10天
list item|期末考试, $(day 30), 30天
list item|春节, $(day 60), 60天"
e2e_wait_for dump_is "$want_dump" || e2e_fail "the tile on the bus:
$(cat "$E2E_TMP/dump.txt")
wanted:
$want_dump"


# The way in: Ctrl+T in the main window.
timeout 20 xdotool windowactivate --sync "$main" 2>/dev/null || e2e_fail "cannot activate the main window"
e2e_wait_for active_is "$main" || e2e_fail "the main window is not active"
xdotool key ctrl+t
e2e_wait_for active_is "$tile" || e2e_fail "Ctrl+T did not activate the tile (active: $(xdotool getactivewindow))"
e2e_wait_for dump_is "*${want_dump}" || e2e_fail "the first card does not have the focus:
$(cat "$E2E_TMP/dump.txt")"
[ -n "${TESSLY_E2E_SCREENSHOT:-}" ] && e2e_screenshot "$TESSLY_E2E_SCREENSHOT"

# Down, Return: the editor on the second card; a new date, confirmed.
xdotool key Down Return
e2e_wait_for has_window 修改日程 || e2e_fail "Down Return opened no editor"
tab_to "text|*|$(day 30)"
xdotool key ctrl+a
xdotool type --delay 20 "$new_date"
tab_to "push button|确认|*"
xdotool key space
e2e_wait_for no_window 修改日程 || e2e_fail "the editor did not close"
date_is() { [ "$(store_get 期末考试 | python3 -c 'import json, sys; print(json.load(sys.stdin)[1])')" = "$1" ]; }
e2e_wait_for date_is "$new_date" || e2e_fail "期末考试 stored as $(store_get 期末考试), not on $new_date"

# Esc on the cards gives the focus back to the main window.
e2e_wait_for active_is "$tile" || e2e_fail "after the editor the focus is not back on the tile"
xdotool key Escape
e2e_wait_for active_is "$main" || e2e_fail "Esc on the tile did not return to the main window"

# Delete on the first card asks, with the focus on "取消": Space keeps it.
xdotool key ctrl+t
e2e_wait_for active_is "$tile" || e2e_fail "Ctrl+T did not activate the tile again"
xdotool key Delete
e2e_wait_for has_window 删除日程 || e2e_fail "Delete did not ask"
e2e_wait_for focused_is "push button|取消|*" || e2e_fail "the question opened with the focus on $(atspi focused)"
xdotool key space
e2e_wait_for no_window 删除日程 || e2e_fail "Space on 取消 did not close the question"
[ "$(stored_names)" = "春节 期末考试 生日" ] || e2e_fail "after 取消 the store holds: $(stored_names)"

# Again, confirmed: the first card's schedule goes, and the focus is back on
# the cards, on the one that took its place. A screen reader listening hears
# that the list changed.
e2e_wait_for active_is "$tile" || e2e_fail "the focus did not come back to the tile"
# Started here, not through atspi: the pid kept must be the listener's own
# (a function put in the background runs in a subshell, whose end would leave
# the listener running).
/usr/bin/python3 "$here/atspi_tile.py" listen >"$E2E_TMP/heard.txt" 2>&1 &
E2E_PIDS+=($!)
heard() { grep -qx "$1" "$E2E_TMP/heard.txt"; }
e2e_wait_for heard ready || e2e_fail "the listener did not start: $(cat "$E2E_TMP/heard.txt")"
xdotool key Delete
e2e_wait_for has_window 删除日程 || e2e_fail "Delete did not ask again"
tab_to "push button|确认|*"
xdotool key space
names_are() { [ "$(stored_names)" = "$1" ]; }
e2e_wait_for names_are "春节 期末考试" || e2e_fail "after 确认 the store holds: $(stored_names)"
# The second card moved up to the first place: that item's name changed.
e2e_wait_for heard "object:property-change:accessible-name list item" ||
  e2e_fail "no name-change notice from the items: $(cat "$E2E_TMP/heard.txt")"
want_dump="*list item|期末考试, $new_date, 45天
list item|春节, $(day 60), 60天"
e2e_wait_for dump_is "$want_dump" || e2e_fail "the tile after the delete:
$(cat "$E2E_TMP/dump.txt")"

# The default action of an item opens its editor, as a double-click does.
atspi press 1 || e2e_fail "no action on the second item"
e2e_wait_for has_window 修改日程 || e2e_fail "the item's default action opened no editor"
echo PASS
