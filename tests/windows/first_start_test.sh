#!/usr/bin/env bash
# Tessly.exe unpacked into a folder named in Chinese with spaces, started for the
# first time: the log's records, both stores, the main window and the tile on
# screen; a second start exits at once and writes no log, the first keeps running.
. "$(dirname "$0")/lib.sh"
win_init "$@"
win_display

win_start
win_wait_for win_logged "show_all_tasks" || win_fail "the tile never drew: $(cat "$WIN_OUT")"
log=$(win_log)
[[ $(basename "$log") =~ ^[0-9]{12}\.log$ ]] || win_fail "log file name $(basename "$log")"
text=$(win_log_text)
grep -q -- "^[0-9-]* [0-9:]*,[0-9]\{3\} - settings.cpp\[line:[0-9]*\] - INFO: 第一次运行$" <<<"$text" ||
  win_fail "no first-run record"
# The store's path as Windows spells it, backslashes doubled in the record.
grep -qF -- "INFO: opening Sqlite table 'unnamed' in '${WIN_DIR_W//\\/\\\\}/my_db.sqlite'" <<<"$text" ||
  win_fail "no store opening record with the Chinese folder"
grep -q -- "- INFO: \[('tile_theme_name', \['Acrylic'\]), ('tile_geometry', \[(300, 84, 20, 20)\])" <<<"$text" ||
  win_fail "no settings record"
[ "$(win_store "$WIN_DIR/my_setting.sqlite" | wc -l)" -eq 15 ] || win_fail "not 15 settings"
[ -f "$WIN_DIR/my_db.sqlite" ] || win_fail "no schedules file"
# Qt's own texts in Chinese: the translation beside the program, where it looks.
[ -s "$WIN_DIR/translations/qtbase_zh_CN.qm" ] || win_fail "the zip holds no translations/qtbase_zh_CN.qm"

win_wait_for win_has_window Tessly || win_fail "no main window"
win_wait_for win_has_window TesslyTile || win_fail "no tile"
read -r x y w h <<<"$(win_geometry "$(win_window_id TesslyTile)")"
[ "$w $h" = "300 84" ] || win_fail "tile is ${w}x$h, not 300x84"
[ "$x $y" = "20 20" ] || win_fail "tile at $x,$y, not 20,20"
[ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && win_screenshot "$TESSLY_WIN_SCREENSHOT"

# A second start: refused at once, no log of its own, the first goes on with
# its log untouched (a start in the same minute would open the same name anew).
logs_before=$(ls "$WIN_LOG_DIR")
cp "$log" "$WIN_TMP/log-before"
status=0
win_run_within 60 "the refused second start" env -C "$WIN_DIR" "$WINE" "$WIN_EXE_W" >"$WIN_TMP/second.txt" 2>&1 \
  </dev/null || status=$?
[ "$status" -eq 0 ] || win_fail "the second start exited with $status: $(cat "$WIN_TMP/second.txt")"
[ "$(ls "$WIN_LOG_DIR")" = "$logs_before" ] || win_fail "the second start wrote a log: $(ls "$WIN_LOG_DIR")"
cmp -s "$WIN_TMP/log-before" "$log" ||
  win_fail "the second start changed the running instance's log ($(stat -c %s "$WIN_TMP/log-before") bytes before, $(stat -c %s "$log") after)"
kill -0 "$WIN_PID" 2>/dev/null || win_fail "the first instance went away"
win_has_window TesslyTile || win_fail "the first instance's tile went away"
echo "PASS"
