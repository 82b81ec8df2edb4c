#!/usr/bin/env bash
# A second start while Tessly runs with its main window hidden (closed to the
# tray) shows that window again, raised and active, and still says
# "程序已经在运行了" and ends with 0. A start that finds the data folder held by
# a Tessly that does not answer (stopped) or cannot be reached (its channel
# gone) says so, naming the data folder, and ends with 1. The command line is answered before anything else: help, version and
# wrong options touch no file.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_display tray
e2e_program_dir

# The command line, before any start: nothing is written, even without a display.
# arguments | exit status | a piece of the output
while IFS='|' read -r args want piece; do
  out=$E2E_TMP/cli.txt
  status=0
  # shellcheck disable=SC2086 # the words of the table
  e2e_run_within 20 "Tessly $args" env -u DISPLAY "$E2E_DIR/Tessly" $args >"$out" 2>&1 || status=$?
  [ "$status" -eq "$want" ] || e2e_fail "Tessly $args: exit status $status, not $want: $(cat "$out")"
  grep -qF -- "$piece" "$out" || e2e_fail "Tessly $args printed: $(cat "$out")"
  [ -z "$(ls "$E2E_DIR/logs" 2>/dev/null)" ] && [ ! -e "$E2E_DIR/my_setting.sqlite" ] ||
    e2e_fail "Tessly $args wrote files: $(ls "$E2E_DIR")"
done <<'TABLE'
--help|0|Usage: Tessly [options]
-h|0|--version
--version|0|Tessly 1.2
--version --help|2|go alone
--|2|Usage: Tessly [options]
--help=1|2|Unexpected value after '--help'
--bogus|2|Unknown option 'bogus'
|1|Tessly: 需要 X 显示（或 Wayland 会话中的 XWayland）
TABLE

"$E2E_DIR/Tessly" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
pid=$!
E2E_PIDS+=($pid)
e2e_wait_for_log "$E2E_TMP/out.txt"
log=$(ls "$E2E_DIR"/logs/*.log)
e2e_wait_for grep -q "show_all_tasks" "$log" || e2e_fail "the tile never drew: $(cat "$log")"
grep -q -- "- INFO: data folder: $E2E_DIR (the program folder)$" "$log" || e2e_fail "no data folder record: $(cat "$log")"
main=$(e2e_window_id Tessly)
[ -n "$main" ] || e2e_fail "no main window"

e2e_close_window "$main"
hidden() { ! e2e_viewable "$main"; }
e2e_wait_for hidden || e2e_fail "close did not hide the main window"

second_start() {
  local status=0
  e2e_run_within 20 "the second start" "$E2E_DIR/Tessly" >"$E2E_TMP/second.txt" 2>&1 || status=$?
  [ "$status" -eq 0 ] || e2e_fail "the second start exited with $status: $(cat "$E2E_TMP/second.txt")"
  [ "$(cat "$E2E_TMP/second.txt")" = "程序已经在运行了" ] || e2e_fail "the second start printed: $(cat "$E2E_TMP/second.txt")"
}
second_start
shown() { e2e_viewable "$main"; }
e2e_wait_for shown || e2e_fail "the second start did not show the main window"
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$((main))" ]; }
e2e_wait_for active || e2e_fail "the main window is shown but not active ($(xdotool getactivewindow), not $((main)))"
kill -0 $pid || e2e_fail "the first instance went away"

# refused_start PIECE: a second start that shows a message box, ends with 1
# and says PIECE and the data folder; the main window stays hidden.
refused_start() {
  e2e_refused_start "$E2E_TMP/second.txt" "$E2E_DIR/Tessly"
  [ "$E2E_STATUS" -eq 1 ] || e2e_fail "the refused start exited with $E2E_STATUS: $(cat "$E2E_TMP/second.txt")"
  grep -qF "$1" "$E2E_TMP/second.txt" && grep -qF "数据文件夹 $E2E_DIR " "$E2E_TMP/second.txt" ||
    e2e_fail "the refused start printed: $(cat "$E2E_TMP/second.txt")"
  hidden || e2e_fail "the main window came back on a refused start"
}
e2e_close_window "$main"
e2e_wait_for hidden || e2e_fail "close did not hide the main window again"
# Stopped, the running one takes the request and never answers.
kill -STOP $pid
refused_start "（进程 $pid）使用，但它没有响应"
kill -CONT $pid
# Without its channel (removed under it), it cannot be reached.
rm -f "$XDG_RUNTIME_DIR"/tessly-show-*
refused_start "使用，但它无法联系"
kill -0 $pid || e2e_fail "the first instance went away"
echo "second_start_test: ok"
