#!/usr/bin/env bash
# Two users under wine: two prefixes, each with its own wine server (its own
# objects, pipes and registry) and its own copy of the zip, on one display and
# one network, while another program listens on 127.0.0.1:60123. Both Tessly
# run at once, and each one's second start reaches its own: it ends with 0,
# writes no log and leaves both running. A folder both may write is one
# user's at a time: B's start of A's copy shows why it is refused and ends with 1.
. "$(dirname "$0")/lib.sh"
win_init "$@"
win_display

# The port an older Tessly took, held by something else.
python3 -c 'import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 60123)); s.listen(1); time.sleep(600)' &
WIN_PIDS+=($!)

# The second user: a prefix of its own, with the zip unpacked the same way.
prefix_a=$WINEPREFIX
prefix_b=$WIN_TMP/prefix-b
trap 'WINEPREFIX=$prefix_b timeout -k 5 20 wineserver -k >/dev/null 2>&1; win_cleanup' EXIT
as_b() { WINEPREFIX=$prefix_b "$@"; }
as_b win_run_within 180 "wineboot -i (second prefix)" "$WINE" wineboot -i >/dev/null 2>&1 </dev/null ||
  win_fail "wineboot of the second prefix"
as_b win_server_ended
dir_b="$prefix_b/drive_c/users/张三/My Apps/Tessly"
mkdir -p "$(dirname "$dir_b")"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$WIN_ZIP" "$(dirname "$dir_b")"
as_b win_server_start

win_start
pid_a=$WIN_PID
win_wait_for win_logged "show_all_tasks" || win_fail "A's tile never drew: $(cat "$WIN_OUT")"

out_b=$WIN_TMP/out-b.txt
(cd "$dir_b" && WINEPREFIX=$prefix_b exec "$WINE" "$WIN_EXE_W" >"$out_b" 2>&1 </dev/null) &
pid_b=$!
WIN_PIDS+=($pid_b)
logged_b() { compgen -G "$dir_b/logs/*.log" >/dev/null && tr -d '\r' <"$(ls -t "$dir_b"/logs/*.log | head -n 1)" | grep -q show_all_tasks; }
win_wait_for logged_b || win_fail "B's Tessly did not start beside A's: $(cat "$out_b")"
kill -0 "$pid_a" 2>/dev/null && kill -0 "$pid_b" 2>/dev/null || win_fail "both should still run"

# Each user's second start reaches that user's own Tessly.
second_start() {
  local who=$1 prefix=$2 dir=$3 status=0 logs
  logs=$(ls "$dir/logs")
  WINEPREFIX=$prefix win_run_within 60 "$who's second start" env -C "$dir" "$WINE" "$WIN_EXE_W" \
    >"$WIN_TMP/second.txt" 2>&1 </dev/null || status=$?
  [ "$status" -eq 0 ] || win_fail "$who's second start exited with $status: $(cat "$WIN_TMP/second.txt")"
  [ "$(ls "$dir/logs")" = "$logs" ] || win_fail "$who's second start wrote a log"
}
second_start A "$prefix_a" "$WIN_DIR"
second_start B "$prefix_b" "$dir_b"
kill -0 "$pid_a" 2>/dev/null && kill -0 "$pid_b" 2>/dev/null || win_fail "a second start ended a running Tessly"

# B starts A's copy: the folder is A's while A's Tessly runs.
exe_a_from_b="Z:${WIN_DIR//\//\\}\\Tessly.exe"
out_r=$WIN_TMP/refused.txt
(cd "$WIN_DIR" && WINEPREFIX=$prefix_b exec "$WINE" "$exe_a_from_b" >"$out_r" 2>&1 </dev/null) &
pid_r=$!
WIN_PIDS+=($pid_r)
box() { xdotool search --onlyvisible --pid "$pid_r" 2>/dev/null | head -n 1; }
box_or_end() { [ -n "$(box)" ] || ! kill -0 "$pid_r" 2>/dev/null; }
win_wait_for box_or_end || win_fail "B's start of A's copy: neither a message box nor an end: $(cat "$out_r")"
refusal=$(box)
[ -n "$refusal" ] || win_fail "B's start of A's copy ended without a message box: $(cat "$out_r")"
timeout 20 xdotool windowactivate --sync "$refusal" key Return || win_fail "the box did not take the keyboard"
win_expect_end "$pid_r" "Return on the refusal"
[ "$WIN_STATUS" -eq 1 ] || win_fail "B's start of A's copy ended with $WIN_STATUS: $(cat "$out_r")"
grep -qF "正被另一个用户或另一个会话的 Tessly 使用" "$out_r" || win_fail "the refusal said: $(cat "$out_r")"
kill -0 "$pid_a" 2>/dev/null || win_fail "A's Tessly went away"
echo "PASS"
