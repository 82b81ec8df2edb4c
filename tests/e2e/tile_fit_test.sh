#!/usr/bin/env bash
# The tile stays where a user can reach it. Through the developer preview: a
# close request from the window manager leaves it open; snapped to the bottom
# right with three schedules, a fourth moves it up and it stays 3 px from the
# bottom, its place stored. Through the program: 1,000 schedules give a tile
# no taller than the screen that shows cards; stored values no program could
# draw (huge cards, a place at INT_MAX or INT_MIN, a 16-million-character
# name) give a tile on the screen, and SIGTERM ends the program within a
# second each time.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_display

preview=$E2E_BUILD_DIR/src/tile/tessly-tile-preview
[ -x "$preview" ] || e2e_fail "no $preview (build the target tessly-tile-preview)"
store=$(dirname "$0")/../windows/store_value.py
dir=$E2E_TMP/prog
mkdir -p "$dir"
for n in 1 2 3; do
  e2e_run_within 30 "storing a schedule" "$preview" "$dir" --add "日程 $n" "$(date -d "+$n days" +%F)" 2>/dev/null ||
    e2e_fail "cannot store a schedule"
done
settings=$dir/my_setting.sqlite
geometry() { # "X Y W H" of the tile
  local id
  id=$(e2e_window_id TesslyTile)
  [ -n "$id" ] || return 0
  xwininfo -id "$id" |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}'
}
geometry_is() { [ "$(geometry)" = "$1" ]; }
stored() { python3 "$store" get "$settings" tile_geometry; }
stored_is() { [ "$(stored)" = "$1" ]; }
cards_drawn() { # at least a card wide (200 px)
  local x y w h
  read -r x y w h <<<"$(geometry)"
  [ "${w:-0}" -ge 200 ]
}

# --- Snapped to the bottom right of the 1920 x 1080 screen with three cards.
python3 "$store" put "$settings" tile_geometry "[[300, 228, 1617, 849]]" || e2e_fail "cannot store tile_geometry"
mkfifo "$E2E_TMP/in"
exec 3<>"$E2E_TMP/in"
"$preview" "$dir" <"$E2E_TMP/in" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
pid=$!
E2E_PIDS+=($pid)
log=$dir/logs/tile-preview.log
e2e_wait_for grep -q "INFO: show_all_tasks" "$log" || e2e_fail "no cards drawn: $(cat "$E2E_TMP/err.txt")"
e2e_wait_for geometry_is "1617 849 300 228" || e2e_fail "three cards: the tile is at $(geometry)"

# The window manager's close (as Alt+F4 or a taskbar's close would ask).
e2e_close_window "$(e2e_window_id TesslyTile)"
e2e_wait_for grep -q "the tile stays open" "$log" || e2e_fail "the close request was not refused: $(cat "$log")"
kill -0 $pid || e2e_fail "the close request ended the program"
[ "$(geometry)" = "1617 849 300 228" ] || e2e_fail "after the close request the tile is at '$(geometry)'"

# A fourth schedule and the redraw that follows a save.
e2e_run_within 30 "storing a schedule" "$preview" "$dir" --add "日程 4" "$(date -d "+4 days" +%F)" 2>/dev/null ||
  e2e_fail "cannot store the fourth schedule"
echo refresh >&3
e2e_wait_for geometry_is "1617 777 300 300" || e2e_fail "four cards: the tile is at $(geometry), not 1617 777"
e2e_wait_for stored_is "[[300, 300, 1617, 777]]" || e2e_fail "the new place was not stored: $(stored)"
kill $pid
e2e_expect_end $pid "the tile preview after SIGTERM"
exec 3>&-

# --- The program.
e2e_program_dir
python3 - "$store" "$E2E_DIR/my_db.sqlite" <<'PY' || e2e_fail "cannot store 1,000 schedules"
import importlib.util, sqlite3, sys
spec = importlib.util.spec_from_file_location("store_value", sys.argv[1])
sv = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sv)
db = sqlite3.connect(sys.argv[2])
db.execute('CREATE TABLE IF NOT EXISTS "unnamed" (key TEXT PRIMARY KEY, value BLOB)')
for i in range(1000):
    name = f"日程 {i:04d}"
    date = f"{2031 + i // 300}-{1 + i * 7 % 12:02d}-{1 + i * 13 % 28:02d}"
    db.execute('REPLACE INTO "unnamed" (key, value) VALUES (?, ?)',
               (name, sv.encode([name, date, "0", "#080808", f"t{i:04d}", "white"])))
db.commit()
PY

# run_program WHAT: starts the program, waits for the cards, checks that the
# tile is wholly on the screen and shows a card, then SIGTERM must end it
# within a second.
run_program() {
  local what=$1 pid log x y w h t0 ms
  rm -rf "$E2E_DIR/logs"
  "$E2E_DIR/Tessly" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
  pid=$!
  E2E_PIDS+=($pid)
  e2e_wait_for_log "$E2E_TMP/out.txt"
  log=$(ls "$E2E_DIR"/logs/*.log)
  e2e_wait_for grep -q "INFO: show_all_tasks" "$log" || e2e_fail "$what: no cards drawn: $(cat "$log")"
  e2e_wait_for e2e_has_window TesslyTile || e2e_fail "$what: no tile"
  # The message is logged as it is taken: the cards follow.
  e2e_wait_for cards_drawn || e2e_fail "$what: the tile is $(geometry), no card drawn"
  read -r x y w h <<<"$(geometry)"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1920 ] && [ $((y + h)) -le 1080 ] ||
    e2e_fail "$what: the tile at $x $y, $w x $h, is not wholly on the 1920 x 1080 screen"
  # Not blank: the first card's colour a little inside its top left corner.
  wait_seconds 10 pixel_is $((x + 30)) $((y + 20)) 8,8,8 ||
    e2e_fail "$what: no card at the top of the tile: pixel $(e2e_pixel $((x + 30)) $((y + 20)))"
  t0=$(date +%s%N)
  kill -TERM $pid
  e2e_expect_end $pid "$what: SIGTERM"
  ms=$((($(date +%s%N) - t0) / 1000000))
  [ "$ms" -le 1000 ] || e2e_fail "$what: SIGTERM took $ms ms to end the program"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "$what: exit status $E2E_STATUS after SIGTERM"
  echo "$what: tile at $x $y, $w x $h; ended $ms ms after SIGTERM"
}
run_program "1,000 schedules"
settings=$E2E_DIR/my_setting.sqlite
python3 "$store" put "$settings" task_geometry "[[1000000, 1000000, 12, 12]]" || e2e_fail "cannot store task_geometry"
run_program "cards of a million pixels"
python3 "$store" put "$settings" task_geometry "[[276, 60, 12, 12]]"
python3 "$store" put "$settings" tile_geometry "[[2147483647, 2147483647, 2147483647, 2147483647]]"
run_program "the tile at INT_MAX"
python3 "$store" put "$settings" tile_geometry "[[-2147483648, -2147483648, -2147483648, -2147483648]]"
run_program "the tile at INT_MIN"
python3 - "$store" "$E2E_DIR/my_db.sqlite" <<'PY' || e2e_fail "cannot store a long name"
import importlib.util, sqlite3, sys
spec = importlib.util.spec_from_file_location("store_value", sys.argv[1])
sv = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sv)
db = sqlite3.connect(sys.argv[2])
name = "长" * 16_000_000
db.execute('REPLACE INTO "unnamed" (key, value) VALUES (?, ?)',
           (name, sv.encode([name, "2024-01-01", "0", "#080808", "zzzzz", "white"])))
db.commit()
PY
run_program "a name of 16 million characters"
echo "tile_fit: ok"
