#!/usr/bin/env bash
# Two users of one machine, in one network namespace, each with a runtime
# folder and a data folder of their own, while another program listens on
# 127.0.0.1:60123: both run their own Tessly at once, and each one's second
# start shows that user's own. A folder both may write is one user's at a
# time: the other's start there is refused with a reason that names it.
# Needs root (the second user is a uid of its own, through setpriv).
. "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: $(basename "$0") needs root to run Tessly as a second user" >&2
  exit 77
fi
e2e_init "$@"
e2e_display
e2e_program_dir

# The port an older Tessly took, held by something else.
python3 -c 'import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 60123)); s.listen(1); time.sleep(600)' &
E2E_PIDS+=($!)

# User B: not root, with a copy of the program in a folder of root's (0755),
# not B's to write: B's data go to B's own folder.
prog_b=$E2E_TMP/prog-b
cp -r "$E2E_DIR" "$prog_b"
uid=4243
home=$E2E_TMP/home-b
run_b=$E2E_TMP/runtime-b
mkdir -p "$home" "$run_b"
chmod 700 "$run_b"
chown -R $uid:$uid "$home" "$run_b"
chmod 755 "$E2E_TMP" "$E2E_DIR" "$prog_b"
as_b=(env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$run_b" LANG=C.UTF-8
  setpriv --reuid=$uid --regid=$uid --clear-groups)
data_b=$home/.local/share/Tessly

"$E2E_DIR/Tessly" >"$E2E_TMP/out-a.txt" 2>&1 &
pid_a=$!
E2E_PIDS+=($pid_a)
e2e_wait_for_log "$E2E_TMP/out-a.txt"
log_a=$(ls "$E2E_DIR"/logs/*.log)
e2e_wait_for grep -q "show_all_tasks" "$log_a" || e2e_fail "A's tile never drew: $(cat "$log_a")"

"${as_b[@]}" "$prog_b/Tessly" >"$E2E_TMP/out-b.txt" 2>&1 &
pid_b=$!
E2E_PIDS+=($pid_b)
has_log_b() { compgen -G "$data_b/logs/*.log" >/dev/null; }
e2e_wait_for has_log_b || e2e_fail "B's Tessly did not start beside A's: $(cat "$E2E_TMP/out-b.txt")"
log_b=$(ls "$data_b"/logs/*.log)
e2e_wait_for grep -q "show_all_tasks" "$log_b" || e2e_fail "B's tile never drew: $(cat "$log_b")"
kill -0 $pid_a && kill -0 $pid_b || e2e_fail "both should still run"

# Each user's second start reaches that user's own Tessly.
second_start() {
  local who=$1 status=0
  shift
  e2e_run_within 30 "$who's second start" "$@" >"$E2E_TMP/second.txt" 2>&1 || status=$?
  [ "$status" -eq 0 ] && [ "$(cat "$E2E_TMP/second.txt")" = "程序已经在运行了" ] ||
    e2e_fail "$who's second start ended with $status: $(cat "$E2E_TMP/second.txt")"
}
second_start A "$E2E_DIR/Tessly"
second_start B "${as_b[@]}" "$prog_b/Tessly"
kill -0 $pid_a && kill -0 $pid_b || e2e_fail "a second start ended a running Tessly"

# A's folder opened to everyone: B's start there is refused, saying whose it is.
chmod 777 "$E2E_DIR"
e2e_refused_start "$E2E_TMP/refused.txt" "${as_b[@]}" "$E2E_DIR/Tessly"
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "B's start on A's folder ended with $E2E_STATUS: $(cat "$E2E_TMP/refused.txt")"
grep -qF "数据文件夹 $E2E_DIR 正被另一个用户（root）的 Tessly 使用" "$E2E_TMP/refused.txt" ||
  e2e_fail "B's refused start printed: $(cat "$E2E_TMP/refused.txt")"
kill -0 $pid_a || e2e_fail "A's Tessly went away"
echo "two_users_test: ok"
