#!/usr/bin/env bash
# Idle cost and start-up of Tessly against a minimal Qt Widgets program showing
# two windows, measured in the same run under Xvfb + openbox:
#   - time from start until the main window is mapped (first paint follows it),
#     the median of five starts of each;
#   - CPU time over 60 s idle with five cards and the main window hidden
#     (start hidden, tray present), and resident memory at the end.
# Usage: bench/idle.sh BUILD_DIR   (a build configured with -DTESSLY_BENCH=ON)
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
seconds=${IDLE_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/lib.sh"
e2e_init "$build/Tessly" "$build"
e2e_display tray
e2e_program_dir

now_ms() { date +%s%3N; }
time_to_map() {  # time_to_map TITLE CMD...
  local title=$1
  shift
  local t0
  t0=$(now_ms)
  "$@" >/dev/null 2>&1 &
  local pid=$!
  until xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do sleep 0.005; done
  echo "$(($(now_ms) - t0)) $pid"
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/VmRSS/{print $2}' "/proc/$1/status"; }

# Five schedules and "start hidden" for Tessly: one run to create the stores.
read -r _ pid < <(time_to_map TesslyTile "$E2E_DIR/Tessly")
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
"$build/src/tile/tessly-tile-preview" "$E2E_DIR" --set reopen_to_backend 1 >/dev/null 2>&1 || true
for i in 1 2 3 4 5; do
  "$build/src/tile/tessly-tile-preview" "$E2E_DIR" --add "日程$i" "2027-0$i-1$i" >/dev/null 2>&1 || true
done

# Start-up: the median of five starts of each, alternating.
median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
ref_runs=() tessly_runs=()
for _ in 1 2 3 4 5; do
  read -r ms pid < <(time_to_map MinimalQt "$build/bench/minimal_qt"); ref_runs+=("$ms"); kill "$pid"; wait "$pid" 2>/dev/null || true
  read -r ms pid < <(time_to_map Tessly "$E2E_DIR/Tessly"); tessly_runs+=("$ms"); kill "$pid"; wait "$pid" 2>/dev/null || true
done
ref_ms=$(printf '%s\n' "${ref_runs[@]}" | median)
tessly_ms=$(printf '%s\n' "${tessly_runs[@]}" | median)

# Idle: both running side by side.
read -r _ ref_pid < <(time_to_map MinimalQt "$build/bench/minimal_qt")
read -r _ tessly_pid < <(time_to_map Tessly "$E2E_DIR/Tessly")
sleep 3  # loading, the wait window, the first relay runs
hz=$(getconf CLK_TCK)
ref0=$(cpu_ticks "$ref_pid"); t0=$(cpu_ticks "$tessly_pid")
sleep "$seconds"
ref1=$(cpu_ticks "$ref_pid"); t1=$(cpu_ticks "$tessly_pid")
ref_rss=$(rss_kb "$ref_pid"); tessly_rss=$(rss_kb "$tessly_pid")
kill "$ref_pid" "$tessly_pid" 2>/dev/null || true

awk -v rm="$ref_ms" -v tm="$tessly_ms" -v r0="$ref0" -v r1="$ref1" -v a="$t0" -v b="$t1" -v hz="$hz" \
    -v s="$seconds" -v rr="$ref_rss" -v tr="$tessly_rss" 'BEGIN {
  printf "first map:   minimal %d ms, Tessly %d ms (medians of 5), ratio %.2f (budget 1.5)\n", rm, tm, tm / rm
  printf "idle CPU:    minimal %.3f %%, Tessly %.3f %% of one core over %d s (budget 0.5 %%)\n", (r1 - r0) / hz / s * 100, (b - a) / hz / s * 100, s
  printf "resident:    minimal %.1f MB, Tessly %.1f MB, ratio %.2f (budget 1.5)\n", rr / 1024, tr / 1024, tr / rr
}'
