#!/usr/bin/env bash
# Tessly.exe under wine against a minimal Qt Widgets program built with the same
# kit and run from the same folder with the same DLLs, in one run, in a fresh
# prefix on Xvfb + openbox:
#   - start-up, the median of RUNS starts of each, alternating: from the start
#     of the process until the minimal program's windows are mapped (it maps
#     its two at once), and until Tessly's main window, its tile, and the
#     tile's five cards (the tile grown to 12 + 5 x 72 px) are on screen (by
#     design the tile comes at the main window's first relay run, 1 s in, and
#     its cards at the tile's own first relay run, 1 s later);
#   - memory at idle, both running side by side for IDLE_SECONDS: resident set
#     (VmRSS) and private dirty pages (smaps_rollup) of each Windows process.
# Prints the figures and their ratios beside the design's budgets (the main
# window within 1.2x, resident within 1.25x, private dirty within 1.5x). Not a
# test. Every wait has a deadline and fails the run with a message.
# RUNS (default 5) and IDLE_SECONDS (default 10) shorten it.
# Usage: bench/windows_budget.sh [BUILD_DIR]   (default build-win; builds the
# zip with scripts/package-windows.sh and the minimal program beside it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/windows/lib.sh"
private_network "$0" "$@"  # before the build: as root it runs this script again
build=${1:-$root/build-win}
runs=${RUNS:-5}
idle=${IDLE_SECONDS:-10}

zip=$(bash "$root/scripts/package-windows.sh" "$build" | tail -n 1)
cmake "$build" -DTESSLY_BENCH=ON >/dev/null
ninja -C "$build" -j"${TESSLY_JOBS:-$(nproc)}" minimal_qt >/dev/null

win_init "$zip"
win_display
x86_64-w64-mingw32-strip -o "$WIN_DIR/minimal_qt.exe" "$build/bench/minimal_qt.exe"

now_ms() { date +%s%3N; }
# start EXE: starts a program of the folder in the background; sets PID.
start() {
  (cd "$WIN_DIR" && exec "$WINE" "$WIN_DIR_W\\$1" >/dev/null 2>&1 </dev/null) &
  PID=$!
  WIN_PIDS+=("$PID")
}
# launch EXE: starts a program of the folder; T0 is its start time.
launch() {
  T0=$(now_ms)
  start "$1"
}
# mapped TITLE: waits until a window named TITLE is mapped, for at most 60 s
# from the start; sets ID and MS (milliseconds since the start).
mapped() {
  until ID=$(win_window_id "$1") && [ -n "$ID" ]; do
    kill -0 "$PID" 2>/dev/null || win_fail "the program ended before mapping $1"
    [ $(($(now_ms) - T0)) -lt 60000 ] || win_fail "no window $1 within 60 s"
    sleep 0.01
  done
  MS=$(($(now_ms) - T0))
}
# high H: waits until window ID is H px high (the tile drawing its cards); sets MS.
high() {
  until [ "$(xwininfo -id "$ID" 2>/dev/null | awk '/Height:/{print $2}')" = "$1" ]; do
    kill -0 "$PID" 2>/dev/null || win_fail "the program ended before its window was $1 px high"
    [ $(($(now_ms) - T0)) -lt 60000 ] || win_fail "the window never became $1 px high"
    sleep 0.01
  done
  MS=$(($(now_ms) - T0))
}
stop() {
  end_processes 20 "$PID"
  win_wait_for bash -c '! xdotool search --onlyvisible --name "^(Tessly|TesslyTile|MinimalQt)\$"' ||
    win_fail "windows left behind"
}
rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$1/status"; }
dirty_kb() { awk '/^Private_Dirty:/{print $2}' "/proc/$1/smaps_rollup"; }
median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

# A first start writes the stores (and warms wine's caches); then five
# schedules, written as the store encodes them.
launch Tessly.exe
mapped TesslyTile
stop
python3 - "$WIN_DIR/my_db.sqlite" <<'PY'
import pickle, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for i in range(1, 6):
    name = f"日程{i}"
    record = [name, f"2027-0{i}-1{i}", "0", "#080808", f"abcd{i}", "white"]
    db.execute("REPLACE INTO unnamed (key, value) VALUES (?, ?)", (name, pickle.dumps(record, protocol=5)))
db.commit()
PY
launch minimal_qt.exe
mapped MinimalQt
stop

cards_h=$((12 + 5 * 72))
ref_runs=() main_runs=() tile_runs=() cards_runs=()
for _ in $(seq 1 "$runs"); do
  launch minimal_qt.exe
  mapped MinimalQt
  ref_runs+=("$MS")
  stop
  launch Tessly.exe
  mapped Tessly
  main_runs+=("$MS")
  mapped TesslyTile
  tile_runs+=("$MS")
  high "$cards_h"
  cards_runs+=("$MS")
  stop
done
ref_ms=$(printf '%s\n' "${ref_runs[@]}" | median)
main_ms=$(printf '%s\n' "${main_runs[@]}" | median)
tile_ms=$(printf '%s\n' "${tile_runs[@]}" | median)
cards_ms=$(printf '%s\n' "${cards_runs[@]}" | median)

# Idle, side by side. The process started by wine is the Windows process itself.
launch minimal_qt.exe
mapped MinimalQt
ref_pid=$PID
launch Tessly.exe
mapped TesslyTile
high "$cards_h"
tessly_pid=$PID
tr '\0' ' ' <"/proc/$tessly_pid/cmdline" | grep -q 'Tessly\.exe' || win_fail "process $tessly_pid is not Tessly.exe"
tr '\0' ' ' <"/proc/$ref_pid/cmdline" | grep -q 'minimal_qt\.exe' || win_fail "process $ref_pid is not minimal_qt.exe"
sleep "$idle"
ref_rss=$(rss_kb "$ref_pid") tessly_rss=$(rss_kb "$tessly_pid")
ref_dirty=$(dirty_kb "$ref_pid") tessly_dirty=$(dirty_kb "$tessly_pid")

echo "wine $("$WINE" --version), $runs starts each, $idle s idle"
echo "starts (ms): minimal ${ref_runs[*]}; Tessly main window ${main_runs[*]}, tile ${tile_runs[*]}," \
  "cards ${cards_runs[*]}"
awk -v rm="$ref_ms" -v mm="$main_ms" -v tm="$tile_ms" -v cm="$cards_ms" -v rr="$ref_rss" -v tr="$tessly_rss" \
  -v rd="$ref_dirty" -v td="$tessly_dirty" 'BEGIN {
  printf "medians from the start: minimal program, both windows %d ms\n", rm
  printf "  Tessly main window  %5d ms, ratio %.2f (budget 1.2)\n", mm, mm / rm
  printf "  Tessly tile mapped  %5d ms, ratio %.2f\n", tm, tm / rm
  printf "  Tessly tile, cards  %5d ms, ratio %.2f\n", cm, cm / rm
  printf "resident at idle:      minimal %.1f MB, Tessly %.1f MB, ratio %.2f (budget 1.25)\n", rr / 1024, tr / 1024, tr / rr
  printf "private dirty at idle: minimal %.1f MB, Tessly %.1f MB, ratio %.2f (budget 1.5)\n", rd / 1024, td / 1024, td / rd
}'
