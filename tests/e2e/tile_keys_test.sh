#!/usr/bin/env bash
# The tile for a screen reader and by keyboard alone. With three schedules, the
# screen-reader bus (AT-SPI) shows the tile as a list of three items named by
# what the cards show. Then only keys: Ctrl+T from the main window puts the
# focus on the first card; Down and Return open the editor on the second; its
# date is changed and confirmed; Esc goes back to the main window, Ctrl+T to the
# cards, Delete asks with the focus on "取消" (Space keeps the schedule), and a
# second Delete confirmed with "确认" removes it, which a listening screen
# reader hears of. Each time the tile takes the focus (Ctrl+T, back from the
# editor or the question) the last focus notice is the focused card's, so a
# screen reader says that card. The store is read after each step. Then an
# item's default action opens its editor. Last, Ctrl+Tab is heard as the next
# page, and the help is read line by line at its caret (F1, which gives its
# text the focus, Down three times, Ctrl+End, Up). A refused second start's
# button is read as "确定". (The main window is activated once with xdotool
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


# What a screen reader hears of the focus, from here on. Started here, not
# through atspi: the pid kept must be the listener's own.
/usr/bin/python3 "$here/atspi_tile.py" listen focus: >"$E2E_TMP/focus.txt" 2>&1 &
E2E_PIDS+=($!)
e2e_wait_for grep -qx ready "$E2E_TMP/focus.txt" || e2e_fail "the focus listener did not start"
# last_focus_is PATTERN: the last focus notice heard is on what PATTERN
# matches (role|name).
last_focus_is() { [[ "$(grep '^focus: ' "$E2E_TMP/focus.txt" | tail -n 1)" == "focus: "$1 ]]; }
card_told() {
  e2e_wait_for last_focus_is "list item|$1" ||
    e2e_fail "$2: the card $1 is not what the screen reader heard last: $(tail -n 8 "$E2E_TMP/focus.txt")"
}

# The way in: Ctrl+T in the main window.
timeout 20 xdotool windowactivate --sync "$main" 2>/dev/null || e2e_fail "cannot activate the main window"
e2e_wait_for active_is "$main" || e2e_fail "the main window is not active"
# The program learns of a new listener a moment later: one Tab, heard, says
# it has.
heard_focus() {
  xdotool key Tab
  wait_seconds 2 grep -q '^focus: ' "$E2E_TMP/focus.txt"
}
e2e_wait_for heard_focus || e2e_fail "the listener hears no focus notices: $(cat "$E2E_TMP/focus.txt")"
xdotool key ctrl+t
e2e_wait_for active_is "$tile" || e2e_fail "Ctrl+T did not activate the tile (active: $(xdotool getactivewindow))"
e2e_wait_for dump_is "*${want_dump}" || e2e_fail "the first card does not have the focus:
$(cat "$E2E_TMP/dump.txt")"
card_told "生日, $(day 10), 10天" "Ctrl+T"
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
# (Told by its place: the card may be told before the save redraws it.)
card_told "期末考试, *" "back from the editor"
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
card_told "生日, $(day 10), 10天" "back from the question"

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
e2e_close_window "$(e2e_window_id 修改日程)"
e2e_wait_for no_window 修改日程 || e2e_fail "the editor did not close"

# Ctrl+Tab in the main window: the next page, and a screen reader hears it.
timeout 20 xdotool windowactivate --sync "$main" 2>/dev/null || e2e_fail "cannot activate the main window again"
e2e_wait_for active_is "$main" || e2e_fail "the main window is not active again"
xdotool key ctrl+Tab
e2e_wait_for last_focus_is "page tab|控制" ||
  e2e_fail "Ctrl+Tab was not heard as the page 控制: $(tail -n 4 "$E2E_TMP/focus.txt")"

# The help, read at its caret: a document whose lines follow each other.
xdotool key F1
e2e_wait_for has_window 使用说明 || e2e_fail "F1 opened no help"
help_window=$(e2e_window_id 使用说明)
e2e_wait_for active_is "$help_window" || e2e_fail "the help window is not active"
# read_at_caret ROLE: the focused object is ROLE; what was read is kept in
# caret.txt, and split by caret_line into caret, start, end and line.
read_at_caret() { atspi caret >"$E2E_TMP/caret.txt" 2>&1 && [ "$(cut -d'|' -f1 "$E2E_TMP/caret.txt")" = "$1" ]; }
caret_line() { IFS='|' read -r _ caret start end line <"$E2E_TMP/caret.txt"; }
# The window opens with the focus on its text, which comes from the loading
# thread.
help_read() { read_at_caret "document frame" && grep -q "Tessly 使用说明" "$E2E_TMP/caret.txt"; }
e2e_wait_for help_read || e2e_fail "the help's text is not a document with the focus: $(cat "$E2E_TMP/caret.txt")"
[ "$(cat "$E2E_TMP/caret.txt")" = 'document frame|0|0|12|Tessly 使用说明\n' ] ||
  e2e_fail "the help's first line at its caret: $(cat "$E2E_TMP/caret.txt")"
caret_line
last_end=$end
# (wait_seconds may run it in a subshell: caret_line again after it.)
moved_on() { read_at_caret "document frame" && caret_line && [ "$caret" != "$1" ]; }
for i in 1 2 3; do
  before=$caret
  xdotool key Down
  e2e_wait_for moved_on "$before" || e2e_fail "Down $i did not move the caret from $before: $(cat "$E2E_TMP/caret.txt")"
  caret_line
  [ "$start" = "$last_end" ] && [ "$caret" = "$start" ] && [ "$end" -gt "$start" ] ||
    e2e_fail "Down $i: the line read does not follow the last one (that ended at $last_end): $(cat "$E2E_TMP/caret.txt")"
  last_end=$end
done
xdotool key ctrl+End
e2e_wait_for moved_on "$caret" || e2e_fail "Ctrl+End did not move the caret"
caret_line
[ "$end" = "$caret" ] && [[ "$line" == *选择文件* ]] ||
  e2e_fail "Ctrl+End: not the help's last line: $(cat "$E2E_TMP/caret.txt")"
last_start=$start
xdotool key Up
e2e_wait_for moved_on "$caret" || e2e_fail "Up did not move the caret"
caret_line
[ "$end" = "$last_start" ] || e2e_fail "Up: not the line before the last: $(cat "$E2E_TMP/caret.txt")"

# A second start that cannot reach this one (its channel removed under it) is
# refused in a message box whose button is read in Chinese, as every other
# (on the bus as the first one is, whatever the session's own setting).
rm -f "$XDG_RUNTIME_DIR"/tessly-show-*
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$E2E_DIR/Tessly" >"$E2E_TMP/refused.txt" 2>&1 &
refused=$!
E2E_PIDS+=($refused)
# Activated as a user would click it: the window manager need not give a
# window of another process the focus by itself.
refusal_box() { box=$(xdotool search --onlyvisible --pid "$refused" 2>/dev/null | head -n 1) && [ -n "$box" ]; }
e2e_wait_for refusal_box && refusal_box || e2e_fail "no refusal box: $(cat "$E2E_TMP/refused.txt")"
timeout 20 xdotool windowactivate --sync "$box" || e2e_fail "the refusal box could not be activated"
e2e_wait_for focused_is "push button|确定|*" ||
  e2e_fail "the refusal's button was read as $(atspi focused): $(cat "$E2E_TMP/refused.txt")"
xdotool key Return
e2e_expect_end "$refused" "Return on the refusal"
echo PASS

