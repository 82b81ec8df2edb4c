#!/usr/bin/env bash
# "恢复默认" while another program holds the settings file: after "确认" the
# schedules are all still stored, the settings unchanged, the program still
# runs and the dialog says why nothing was done. Driven through the
# accessibility bus, as a screen reader's user would.
. "$(dirname "$0")/lib.sh"
# The session bus goes inside the test's own network namespace, where its
# socket can be reached.
private_network "$0" "$@"
# The accessibility bus puts its socket in $XDG_RUNTIME_DIR/at-spi, or in
# ~/.cache/at-spi when that is unset, where the bus of another session running
# at the same time would take its place: it gets a folder of its own.
if [ -z "${TESSLY_E2E_BUS:-}" ]; then
  TESSLY_E2E_BUS=$(mktemp -d /tmp/tessly-bus.XXXXXX)
  export TESSLY_E2E_BUS XDG_RUNTIME_DIR=$TESSLY_E2E_BUS
  status=0
  dbus-run-session -- bash "$0" "$@" || status=$?
  rm -rf "$TESSLY_E2E_BUS"
  exit $status
fi
e2e_init "$@"
e2e_display
e2e_program_dir
here=$(dirname "$0")
# atspi_press ARGS...: the helper waits up to 20 s for its window; a bus that
# stops answering must not hold the test longer.
atspi_press() { timeout -k 5 60 /usr/bin/python3 "$here/atspi_press.py" "$@"; }
store_value=$here/../windows/store_value.py

for name in 甲 乙 丙; do
  python3 "$store_value" put "$E2E_DIR/my_db.sqlite" "$name" "[\"$name\", \"2030-01-01\", \"0\", \"#080808\", \"abcde\", \"white\"]" ||
    e2e_fail "cannot seed $name"
done
count() { python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM unnamed").fetchone()[0])' "$1"; }

# The bus answers before the program starts, so that Qt finds it.
/usr/bin/python3 -c "import pyatspi; pyatspi.Registry.getDesktop(0)" || e2e_fail "no accessibility bus"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$E2E_DIR/Tessly" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
pid=$!
E2E_PIDS+=($pid)
e2e_wait_for_log "$E2E_TMP/out.txt"
log=$(ls "$E2E_DIR"/logs/*.log)
e2e_wait_for grep -q "show_all_tasks" "$log" || e2e_fail "the tile never drew its cards: $(cat "$log")"
python3 "$store_value" put "$E2E_DIR/my_setting.sqlite" theme_name '["graphite"]' || e2e_fail "cannot store the theme"

atspi_press press Tessly 恢复默认 || e2e_fail "could not press 恢复默认"
e2e_wait_for e2e_has_window 恢复默认 || e2e_fail "no 恢复默认 dialog"

# Another program holds the settings file, as a backup tool or a second copy
# of the program could: first locked outright, then in the middle of reading
# it, which lets it be opened but not written (as a read-only file does).
# Each time "确认" changes nothing and the dialog says why.
round=0
for hold in "BEGIN EXCLUSIVE" "BEGIN; SELECT count(*) FROM unnamed"; do
  round=$((round + 1))
  case $round in
    1) expect="未做任何更改：无法打开设置文件 my_setting.sqlite（文件被其他程序占用）" ;;
    2) expect="未做任何更改：设置文件 my_setting.sqlite 无法写入（文件被其他程序占用）" ;;
  esac
  python3 -u -c 'import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
for statement in sys.argv[2].split("; "):
    c.execute(statement).fetchall()
print("held")
time.sleep(120)' "$E2E_DIR/my_setting.sqlite" "$hold" >"$E2E_TMP/lock$round.txt" &
  locker=$!
  E2E_PIDS+=($locker)
  e2e_wait_for grep -q held "$E2E_TMP/lock$round.txt" || e2e_fail "could not hold the settings file ($hold)"

  atspi_press press 恢复默认 确认 || e2e_fail "could not press 确认"
  said=
  end=$((SECONDS + 30))
  while [ $SECONDS -lt $end ]; do
    said=$(atspi_press text 恢复默认 | grep -F "$expect" || true)
    [ -n "$said" ] && break
    sleep 0.5
  done
  [ -n "$said" ] || e2e_fail "($hold) the dialog does not say why: $(atspi_press text 恢复默认)"
  end_processes 10 "$locker"
  [ "$(count "$E2E_DIR/my_db.sqlite")" -eq 3 ] || e2e_fail "($hold) schedules lost: $(count "$E2E_DIR/my_db.sqlite") left"
done

kill -0 $pid || e2e_fail "the program ended"
e2e_has_window 恢复默认 || e2e_fail "the dialog closed"
[ "$(count "$E2E_DIR/my_db.sqlite")" -eq 3 ] || e2e_fail "schedules lost: $(count "$E2E_DIR/my_db.sqlite") left"
[ "$(python3 "$store_value" get "$E2E_DIR/my_setting.sqlite" theme_name)" = '["graphite"]' ] ||
  e2e_fail "the settings changed: $(python3 "$store_value" get "$E2E_DIR/my_setting.sqlite" theme_name)"
grep -q "确认: nothing changed" "$log" || e2e_fail "the failure is not in the log: $(cat "$log")"

kill -TERM $pid
e2e_expect_end $pid "SIGTERM"
echo "reset_test: ok"
