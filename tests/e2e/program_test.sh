#!/usr/bin/env bash
# The real executable on a desktop without a tray: first start, the log and the
# stores, a refused second start, the close button ending the program, one
# signal, and two signals together.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_display
e2e_program_dir

out=$E2E_TMP/out.txt
"$E2E_DIR/Tessly" >"$out" 2>"$E2E_TMP/err.txt" &
pid=$!
E2E_PIDS+=($pid)

e2e_wait_for_log "$out"
log=$(ls "$E2E_DIR"/logs/*.log)
[[ $(basename "$log") =~ ^[0-9]{12}\.log$ ]] || e2e_fail "log file name $(basename "$log")"
e2e_wait_for grep -q "show_all_tasks" "$log" || e2e_fail "the tile never drew its cards: $(cat "$log")"

# Standard output: the program directory, then the certificate bundle's path.
head -n 2 "$out" | diff - <(printf '%s\n%s\n' "$E2E_DIR" "$E2E_DIR/cacert.pem") || e2e_fail "stdout: $(cat "$out")"

grep -q -- "- INFO: 第一次运行$" "$log" || e2e_fail "no first-run record"
grep -q -- "- key_value_store.cpp\[line:[0-9]*\] - INFO: opening Sqlite table 'unnamed' in '$E2E_DIR/my_db.sqlite'$" "$log" ||
  e2e_fail "no store opening record: $(cat "$log")"
grep -q -- "- INFO: \[('tile_theme_name', \['Acrylic'\]), ('tile_geometry', \[(300, 84, 20, 20)\]), ('tile_top', \[1\])," "$log" ||
  e2e_fail "no settings record"
[ -f "$E2E_DIR/my_setting.sqlite" ] && [ -f "$E2E_DIR/my_db.sqlite" ] || e2e_fail "store files missing"
# With no tray, start-hidden is not applied and the close button ends the program.
e2e_wait_for e2e_has_window Tessly || e2e_fail "no main window"
e2e_wait_for e2e_has_window TesslyTile || e2e_fail "no tile window"

# A second start is refused and leaves no trace: no new file in the log
# folder, and the running instance's log (a start in the same minute would
# open the same name anew) keeps every byte.
logs_before=$(ls "$E2E_DIR"/logs)
cp "$log" "$E2E_TMP/log-before"
status=0
e2e_run_within 20 "the refused second start" "$E2E_DIR/Tessly" >"$E2E_TMP/second.txt" 2>/dev/null || status=$?
[ "$status" -eq 0 ] || e2e_fail "second start exited with $status"
[ "$(cat "$E2E_TMP/second.txt")" = "程序已经在运行了" ] || e2e_fail "second start printed: $(cat "$E2E_TMP/second.txt")"
[ "$(ls "$E2E_DIR"/logs)" = "$logs_before" ] || e2e_fail "second start wrote a log: $(ls "$E2E_DIR"/logs)"
cmp -s "$E2E_TMP/log-before" "$log" ||
  e2e_fail "the second start changed the running instance's log ($(stat -c %s "$E2E_TMP/log-before") bytes before, $(stat -c %s "$log") after)"
kill -0 $pid || e2e_fail "the first instance went away"

[ -n "${TESSLY_E2E_SCREENSHOT:-}" ] && e2e_screenshot "$TESSLY_E2E_SCREENSHOT"

# No tray here: the close button ends the program through exit.
e2e_close_window "$(e2e_window_id Tessly)"
e2e_expect_end $pid "closing the main window without a tray"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_STATUS after closing the main window"
[ "$(grep -c -- "- INFO: 后台退出$" "$log")" -eq 1 ] || e2e_fail "后台退出 not logged once"

# The next start is not a first run; SIGTERM ends it cleanly through exit.
"$E2E_DIR/Tessly" >"$out" 2>/dev/null &
pid=$!
E2E_PIDS+=($pid)
e2e_wait_for e2e_has_window TesslyTile || e2e_fail "no tile on the second run"
log=$(ls -t "$E2E_DIR"/logs/*.log | head -n 1)
kill -TERM $pid
e2e_expect_end $pid "SIGTERM"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "exit status after SIGTERM $E2E_STATUS"
grep -q -- "- INFO: 后台退出$" "$log" || e2e_fail "SIGTERM did not go through exit"
grep -q "第一次运行" "$log" && e2e_fail "the second start was taken for a first run"

# Quit requests arriving together: a second signal while the program is ending
# cuts it short (status 1), and "后台退出" is still written once. Two different
# signals, since a second SIGTERM still pending would merge with the first.
# Both are sent while the program is stopped, so that both are pending when it
# goes on: sent one after the other to a running program, the normal ending
# sometimes finished before the second arrived.
"$E2E_DIR/Tessly" >"$out" 2>/dev/null &
pid=$!
E2E_PIDS+=($pid)
e2e_wait_for e2e_has_window TesslyTile || e2e_fail "no tile on the third run"
log=$(ls -t "$E2E_DIR"/logs/*.log | head -n 1)
kill -STOP $pid
kill -TERM $pid
kill -INT $pid
kill -CONT $pid
e2e_expect_end $pid "SIGTERM and SIGINT together"
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "the second signal did not cut the ending short: exit status $E2E_STATUS"
[ "$(grep -c -- "- INFO: 后台退出$" "$log")" -eq 1 ] || e2e_fail "后台退出 not logged once: $(cat "$log")"
echo "program_test: ok"
