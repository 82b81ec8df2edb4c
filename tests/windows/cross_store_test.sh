#!/usr/bin/env bash
# The store files are the same on both systems, so a user can carry them from
# the Linux build to Tessly.exe and back:
#   - the fifteen defaults of a first start are byte for byte (keys, their
#     order, the value bytes) what the Linux build writes on its first start;
#   - schedules and a setting written by the Linux build are read by Tessly.exe,
#     which draws their cards and rewrites the records with the same bytes;
#   - a tile place and records written by Tessly.exe are read by the Linux
#     build, which draws the same cards at that place.
# Needs the Linux build's program folder in TESSLY_LINUX_PROGRAM_DIR (its
# tessly-tile-preview is taken from the build beside it, or from
# TESSLY_LINUX_TILE_PREVIEW); skipped without it.
if [ -z "${TESSLY_LINUX_PROGRAM_DIR:-}" ]; then
  echo "SKIP: TESSLY_LINUX_PROGRAM_DIR (the Linux build's program folder) is not set"
  exit 77
fi
. "$(dirname "$0")/lib.sh"
lin_src=$(cd "$TESSLY_LINUX_PROGRAM_DIR" && pwd)
lin_preview=${TESSLY_LINUX_TILE_PREVIEW:-$lin_src/../src/tile/tessly-tile-preview}
[ -x "$lin_src/Tessly" ] || win_fail "no Linux program at $lin_src/Tessly"
[ -x "$lin_preview" ] || win_fail "no tessly-tile-preview at $lin_preview (set TESSLY_LINUX_TILE_PREVIEW)"
win_init "$@"
win_display

# The Linux program in a fresh copy of its folder, on the same display, with
# a session folder and a config home of its own.
lin_env=(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$WIN_TMP/linux-runtime"
  XDG_CONFIG_HOME="$WIN_TMP/linux-config")
mkdir -p "$WIN_TMP/linux-runtime" "$WIN_TMP/linux-config" && chmod 700 "$WIN_TMP/linux-runtime"
lin_folder() {  # lin_folder DIR: a fresh copy of the Linux program folder
  mkdir -p "$1"
  cp -r "$lin_src"/. "$1"/
  rm -rf "$1/logs" "$1"/*.sqlite "$1/update.txt"
}
lin_log_text() {  # lin_log_text DIR: the program's newest log
  cat "$(ls -t "$1"/logs/[0-9]*.log | head -n 1)"
}
lin_logged() { lin_log_text "$1" 2>/dev/null | grep -q -- "$2"; }
# lin_run DIR: starts the Linux program, waits for its cards, sets LIN_TILE to
# its tile's "X Y W H" and ends it (both programs guard the same port: one at
# a time).
lin_run() {
  local pid
  "${lin_env[@]}" "$1/Tessly" >"$1.out" 2>&1 </dev/null &
  pid=$!
  WIN_PIDS+=("$pid")
  win_wait_for lin_logged "$1" "show_all_tasks" || win_fail "the Linux program drew no cards: $(cat "$1.out")"
  win_wait_for win_has_window TesslyTile || win_fail "no Linux tile"
  LIN_TILE=$(win_geometry "$(win_window_id TesslyTile)")
  kill -TERM "$pid"
  win_expect_end "$pid" "the Linux program after SIGTERM"
  [ "$WIN_STATUS" -eq 0 ] || win_fail "the Linux program ended with status $WIN_STATUS"
}
# win_stop: ends Tessly.exe (the stores commit every write: nothing is lost).
win_stop() {
  kill -TERM "$WIN_PID" 2>/dev/null || true
  win_expect_end "$WIN_PID" "Tessly.exe after SIGTERM"
}
# rowids FILE: the rowids of the store's rows, in store order.
rowids() {
  python3 -c 'import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
print(" ".join(str(r) for (r,) in db.execute("SELECT rowid FROM unnamed ORDER BY rowid")))' "$1"
}
# stored_quad FILE KEY: "A B C D" of a stored four-integer setting.
stored_quad() {
  python3 -c 'import pickle, sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
(value,) = db.execute("SELECT value FROM unnamed WHERE key = ?", (sys.argv[2],)).fetchone()
print(*pickle.loads(value)[0])' "$1" "$2"
}

# 1. First starts: the fifteen defaults of both builds, byte for byte.
lin1=$WIN_TMP/linux1
lin_folder "$lin1"
lin_run "$lin1"
read -r _ _ w h <<<"$LIN_TILE"
[ "$w $h" = "300 84" ] || win_fail "the Linux tile is ${w}x$h on a first start"
win_store "$lin1/my_setting.sqlite" >"$WIN_TMP/linux-defaults.txt"
[ "$(wc -l <"$WIN_TMP/linux-defaults.txt")" -eq 15 ] || win_fail "the Linux build wrote not 15 settings"

win_start
win_wait_for win_logged "show_all_tasks" || win_fail "Tessly.exe drew no cards: $(cat "$WIN_OUT")"
win_store "$WIN_DIR/my_setting.sqlite" >"$WIN_TMP/win-defaults.txt"
diff "$WIN_TMP/linux-defaults.txt" "$WIN_TMP/win-defaults.txt" >&2 ||
  win_fail "the first-start settings differ from the Linux build's (< Linux, > Tessly.exe)"
win_stop

# 2. Linux to Windows: three schedules and an edge margin of 7 written by the
# Linux build; Tessly.exe takes them as they are (no first run), draws three
# cards (12 + 3 x 72 px high) and rewrites each record with the same bytes.
lin_preview() {
  "${lin_env[@]}" "$lin_preview" "$lin1" "$@" >"$WIN_TMP/preview.txt" 2>&1 ||
    win_fail "tessly-tile-preview $*: $(cat "$WIN_TMP/preview.txt")"
}
lin_preview --add "考试 一" 2027-06-07
lin_preview --add "生日" 2027-1-2
lin_preview --add "Deadline" 2028-12-31
lin_preview --set tile_auto_margin_length 7
win_store "$lin1/my_db.sqlite" >"$WIN_TMP/linux-records.txt"
[ "$(wc -l <"$WIN_TMP/linux-records.txt")" -eq 3 ] || win_fail "the Linux build stored not 3 schedules"
cp "$lin1/my_db.sqlite" "$lin1/my_setting.sqlite" "$WIN_DIR/"
rm -rf "$WIN_LOG_DIR"

win_start
win_wait_for win_logged "show_all_tasks" || win_fail "Tessly.exe drew no cards: $(cat "$WIN_OUT")"
win_wait_for win_has_window TesslyTile || win_fail "no tile"
tile=$(win_window_id TesslyTile)
read -r x y w h <<<"$(win_geometry "$tile")"
[ "$x $y $w $h" = "20 20 300 228" ] || win_fail "Tessly.exe's tile is ${w}x$h at $x,$y, not 300x228 at 20,20"
text=$(win_log_text)
grep -q "第一次运行" <<<"$text" && win_fail "Tessly.exe took the Linux stores for a first run"
grep -q "skipping the stored schedule" <<<"$text" && win_fail "Tessly.exe skipped a Linux schedule"
grep -q -- "- INFO: \[.*('tile_auto_margin_length', \[7\])" <<<"$text" ||
  win_fail "Tessly.exe did not read the Linux build's edge margin"
win_store "$WIN_DIR/my_db.sqlite" | diff "$WIN_TMP/linux-records.txt" - >&2 ||
  win_fail "Tessly.exe rewrote the Linux records differently (< Linux, > Tessly.exe)"
# Every count is as the Linux build computed it today: the start-up pass writes
# nothing (rewritten records would have new rowids).
[ "$(rowids "$WIN_DIR/my_db.sqlite")" = "1 2 3" ] || win_fail "Tessly.exe rewrote records whose counts had not changed"

# 3. Windows to Linux: Tessly.exe stores the tile's place after a drag; the
# Linux build draws the same three cards there, from the records Tessly.exe
# read and the place it stored.
xdotool mousemove 150 50 mousedown 1 mousemove 250 110 mousemove 350 170 mousemove 450 230 mousemove 550 290 \
  mouseup 1
win_wait_for grep -q "写入数据库成功" "$WIN_OUT" || win_fail "the drag stored nothing: $(cat "$WIN_OUT")"
read -r x y w h <<<"$(win_geometry "$tile")"
[ "$x $y" != "20 20" ] || win_fail "the drag did not move the tile"
win_stop
read -r sw sh sx sy <<<"$(stored_quad "$WIN_DIR/my_setting.sqlite" tile_geometry)"
[ "$sw $sh $sx $sy" = "$w $h $x $y" ] || win_fail "Tessly.exe stored ($sw, $sh, $sx, $sy) for a tile at $x,$y ${w}x$h"

lin2=$WIN_TMP/linux2
lin_folder "$lin2"
cp "$WIN_DIR/my_db.sqlite" "$lin2/"
cp "$WIN_DIR/my_setting.sqlite" "$lin2/"
lin_run "$lin2"
read -r lx ly lw lh <<<"$LIN_TILE"
[ "$lx $ly $lw $lh" = "$x $y 300 228" ] ||
  win_fail "the Linux tile is ${lw}x$lh at $lx,$ly, not 300x228 at $x,$y where Tessly.exe left it"
text=$(lin_log_text "$lin2")
grep -q "第一次运行" <<<"$text" && win_fail "the Linux build took Tessly.exe's stores for a first run"
grep -q "skipping the stored schedule" <<<"$text" && win_fail "the Linux build skipped a record of Tessly.exe's"
echo "PASS"
