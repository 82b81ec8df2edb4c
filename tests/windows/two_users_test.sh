#!/usr/bin/env bash
# Two users under wine: two prefixes, each with its own wine server (its own
# objects, pipes and registry) and its own copy of the zip, on one display and
# one network, while another program listens on 127.0.0.1:60123. Both Tessly
# run at once, and each one's second start reaches its own: it ends with 0,
# writes no log and leaves both running.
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
echo "PASS"
