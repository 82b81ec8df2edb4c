#!/usr/bin/env bash
# Idle cost and start-up of Tessly against a minimal Qt Widgets program showing
# two windows (bench/minimal_qt), measured side by side in one run under
# Xvfb + openbox + a tray:
#   - time from start until the main window is mapped (first paint follows it),
#     the median of RUNS starts of each (default 10, alternating);
#   - with five cards on the tile, the main window hidden and then shown: CPU,
#     wake-ups (voluntary + involuntary context switches of all threads, from
#     /proc/PID/task/*/status), RSS, private dirty memory and PSS
#     (/proc/PID/smaps_rollup), and which of Tessly's threads woke;
#   - the relay's latency from a worker's post to its handling on a sleeping
#     GUI thread (bench/relay_bench).
# Budgets are printed beside the figures.
# Usage: bench/idle.sh BUILD_DIR   (a build configured with -DTESSLY_BENCH=ON;
#        python3 for the start-up's window watcher)
#        IDLE_SECONDS=N shortens each idle window (default 60), RUNS=N the
#        starts of each program (default 10), SETTLE_SECONDS=N the wait after a
#        start before an idle window (default 8).
# Every wait has a deadline: a window that does not come within 20 s, or a
# program that ends first, fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/lib.sh"
build=$(cd "${1:?build dir}" && pwd)
seconds=${IDLE_SECONDS:-60}
runs=${RUNS:-10}
settle=${SETTLE_SECONDS:-8}
e2e_init "$build/Tessly" "$build"
e2e_display tray
e2e_program_dir
# A file just copied sits dirty in the page cache until it is written back,
# and smaps counts those pages of its mapping as private dirty memory.
sync

# Times in microseconds from bash itself: a poll that forks for the time
# would blur start times measured to a few milliseconds.
# wait_visible TITLE SECONDS PID [STEP]: until a window titled TITLE is on
# screen; fails once SECONDS have passed or the process PID has ended.
wait_visible() {
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + $2 * 1000000))
  until xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
    kill -0 "$3" 2>/dev/null || e2e_fail "the program ended before its window '$1' was on screen"
    [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || e2e_fail "no visible window '$1' after $2 s"
    sleep "${4:-0.05}"
  done
}
# The start-up's watcher (bench/map_watch.py): one process that walks the
# window tree about once a millisecond, so that a measure costs no process
# start of its own.
coproc MAP_WATCH { exec python3 "$here/map_watch.py"; }
E2E_PIDS+=("$MAP_WATCH_PID")
read -r -t 20 ready <&"${MAP_WATCH[0]}" && [ "$ready" = ready ] || e2e_fail "the window watcher did not start"
# time_to_map TITLE CMD...: starts CMD in the background; sets PID, and MS to
# the milliseconds until a window titled TITLE was on screen.
time_to_map() {
  local title=$1 t0 reply
  shift
  t0=${EPOCHREALTIME//[!0-9]/}
  "$@" >/dev/null 2>&1 &
  PID=$!
  E2E_PIDS+=("$PID")
  echo "$title $PID $t0 20" >&"${MAP_WATCH[1]}"
  read -r -t 30 reply <&"${MAP_WATCH[0]}" || e2e_fail "the window watcher did not answer"
  [ "${reply#ERR }" = "$reply" ] || e2e_fail "${reply#ERR }"
  MS=$reply
}
stop() { end_processes 10 "$1"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/{s += $2} END {print s}'; }
per_thread() {  # "tid name switches" per thread
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" \
      "$(awk '/ctxt_switches/{s += $2} END {print s}' "$t/status" 2>/dev/null)"
  done
}
memory_kb() {  # RSS, private dirty, PSS
  local rss
  rss=$(awk '/VmRSS/{print $2}' "/proc/$1/status")
  awk -v rss="$rss" '/^Pss:/{p = $2} /^Private_Dirty:/{d = $2} END {print rss, d, p}' "/proc/$1/smaps_rollup"
}
preview() {  # preview ARGS...: a one-off run of the developer preview on the program folder
  e2e_run_within 30 "tessly-tile-preview $*" "$build/src/tile/tessly-tile-preview" "$E2E_DIR" "$@" >/dev/null 2>&1 || true
}
set_hidden() { preview --set reopen_to_backend "$1"; }

# Five schedules for Tessly: one run to create the stores.
time_to_map TesslyTile "$E2E_DIR/Tessly"
stop "$PID"
for i in 1 2 3 4 5; do
  preview --add "日程$i" "2027-0$i-1$i"
done

# Start-up: the median of RUNS starts of each, alternating.
median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
ref_runs=() tessly_runs=()
for _ in $(seq 1 "$runs"); do
  time_to_map MinimalQt "$build/bench/minimal_qt"
  ref_runs+=("$MS")
  stop "$PID"
  time_to_map Tessly "$E2E_DIR/Tessly"
  tessly_runs+=("$MS")
  stop "$PID"
done
ref_ms=$(printf '%s\n' "${ref_runs[@]}" | median)
tessly_ms=$(printf '%s\n' "${tessly_runs[@]}" | median)
awk -v rm="$ref_ms" -v tm="$tessly_ms" -v n="$runs" 'BEGIN {
  printf "first map:     minimal %d ms, Tessly %d ms (medians of %d), ratio %.2f (budget 1.2)\n", rm, tm, n, tm / rm }'
echo "  each start (ms): minimal ${ref_runs[*]}; Tessly ${tessly_runs[*]}"

# The relay's latency: post on a worker, handled on the sleeping GUI thread.
run_within 60 "$build/bench/relay_bench" >"$E2E_TMP/relay.txt" 2>&1 ||
  e2e_fail "relay_bench failed or ran past 60 s: $(tail -n 3 "$E2E_TMP/relay.txt")"
relay=$(grep BM_RelayPostToHandled "$E2E_TMP/relay.txt" || true)
latency=$(grep -o 'latency_us=[0-9.kmu]*' <<<"$relay" | cut -d= -f2 || true)
turns=$(grep -o 'turns=[0-9.kmu]*' <<<"$relay" | cut -d= -f2 || true)
echo "relay:         post to handled ${latency:-?} us, ${turns:-?} event-loop turns per message (goal 1 turn)"

# Idle, beside the minimal program.
time_to_map MinimalQt "$build/bench/minimal_qt"
ref_pid=$PID
hz=$(getconf CLK_TCK)
idle_window() {  # idle_window WHAT: Tessly started, settled, measured beside the reference
  local what=$1
  "$E2E_DIR/Tessly" >/dev/null 2>&1 &
  local pid=$!
  E2E_PIDS+=("$pid")
  wait_visible TesslyTile 20 "$pid"
  [ "$what" = hidden ] || wait_visible Tessly 20 "$pid"
  # Loading, the wait window, the first relay runs, the cards and the one-off
  # clean-up 5 s after the start are over by then (by default).
  sleep "$settle"
  local r0 t0 rs0 ts0 r1 t1 rs1 ts1
  r0=$(cpu_ticks "$ref_pid") t0=$(cpu_ticks "$pid") rs0=$(switches "$ref_pid") ts0=$(switches "$pid")
  per_thread "$pid" >"$E2E_TMP/threads0"
  sleep "$seconds"
  r1=$(cpu_ticks "$ref_pid") t1=$(cpu_ticks "$pid") rs1=$(switches "$ref_pid") ts1=$(switches "$pid")
  per_thread "$pid" >"$E2E_TMP/threads1"
  local rmem tmem
  rmem=$(memory_kb "$ref_pid") tmem=$(memory_kb "$pid")
  stop "$pid"
  echo "idle over $seconds s, main window $what:"
  awk -v s="$seconds" -v hz="$hz" -v r0="$r0" -v r1="$r1" -v t0="$t0" -v t1="$t1" \
      -v rs0="$rs0" -v rs1="$rs1" -v ts0="$ts0" -v ts1="$ts1" -v rm="$rmem" -v tm="$tmem" 'BEGIN {
    split(rm, R, " "); split(tm, T, " ")
    printf "  %-9s %8s %14s %9s %17s %8s\n", "", "CPU %", "wake-ups/min", "RSS MB", "private dirty MB", "PSS MB"
    printf "  %-9s %8.3f %14.1f %9.1f %17.1f %8.1f\n", "minimal", (r1 - r0) / hz / s * 100, (rs1 - rs0) / s * 60, R[1] / 1024, R[2] / 1024, R[3] / 1024
    printf "  %-9s %8.3f %14.1f %9.1f %17.1f %8.1f\n", "Tessly", (t1 - t0) / hz / s * 100, (ts1 - ts0) / s * 60, T[1] / 1024, T[2] / 1024, T[3] / 1024
    printf "  %-9s %8s %14s %9.2f %17.2f %8.2f\n", "ratio", "", "", T[1] / R[1], T[2] / R[2], T[3] / R[3]
    printf "  %-9s %8s %14s %9s %17s\n", "budget", "0.00", "1", "1.25x", "1.5x"
  }'
  local woke
  woke=$(join <(sort "$E2E_TMP/threads0") <(sort "$E2E_TMP/threads1") | awk -v main="$pid" '$5 > $3 {printf " %s%s:%d", $2, ($1 == main ? "(GUI)" : "[" $1 "]"), $5 - $3}')
  echo "  Tessly threads that woke:${woke:- none}; threads alive: $(wc -l <"$E2E_TMP/threads1")"
}
set_hidden 1
idle_window hidden
set_hidden 0
idle_window shown
stop "$ref_pid"
