#!/usr/bin/env bash
# Where Tessly.exe is and how it is started again: its manifest read back from
# the exe; --version and a wrong option answered without a file written; the
# zip unpacked into a folder that cannot be written (a read-only mount), where
# Tessly starts and keeps its data in %LOCALAPPDATA%\Tessly; and a second start
# showing the main window that was closed to the tray.
. "$(dirname "$0")/lib.sh"
win_private_mounts "$@"
win_init "$@"

# The manifest: Windows 10/11, per-monitor v2 DPI awareness, as invoker.
manifest=$(python3 "$(dirname "$0")/pe_manifest.py" "$WIN_DIR/Tessly.exe") || win_fail "no manifest in Tessly.exe"
for piece in '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' '>PerMonitorV2</dpiAwareness>' \
  '>true/pm</dpiAware>' '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
  grep -qF -- "$piece" <<<"$manifest" || win_fail "the manifest lacks $piece: $manifest"
done

# The command line, answered into the redirected output; nothing written.
# arguments | exit status | a piece of the output
while IFS='|' read -r args want piece; do
  status=0
  # shellcheck disable=SC2086 # the words of the table
  win_run_within 60 "Tessly.exe $args" env -C "$WIN_DIR" "$WINE" "$WIN_EXE_W" $args >"$WIN_TMP/cli.txt" 2>&1 \
    </dev/null || status=$?
  [ "$status" -eq "$want" ] || win_fail "Tessly.exe $args: exit status $status, not $want: $(cat "$WIN_TMP/cli.txt")"
  grep -qF -- "$piece" "$WIN_TMP/cli.txt" || win_fail "Tessly.exe $args printed: $(cat "$WIN_TMP/cli.txt")"
  [ ! -e "$WIN_DIR/logs" ] && [ ! -e "$WIN_DIR/my_setting.sqlite" ] || win_fail "Tessly.exe $args wrote files"
done <<'TABLE'
--version|0|Tessly 1.2
--help|0|Usage: Tessly.exe [options]
--bogus|2|Unknown option 'bogus'
TABLE

# The program folder, read-only as "C:\Program Files" is to its users.
mount --bind "$WIN_DIR" "$WIN_DIR"
mount -o remount,ro,bind "$WIN_DIR"
# Detached at the end (lazily: the program may still be in it), so that the
# clean-up removes the files beneath.
trap 'umount -l "$WIN_DIR"; win_cleanup' EXIT
touch "$WIN_DIR/probe" 2>/dev/null && win_fail "the bind mount is writable"
data=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Tessly
data_w="C:\\users\\$(id -un)\\AppData\\Local\\Tessly"
WIN_LOG_DIR=$data/logs

win_display tray
win_start
win_wait_for win_logged "show_all_tasks" || win_fail "no log in $data: $(cat "$WIN_OUT")"
win_logged "- INFO: data folder: ${data_w//\\/\\\\} (the program folder ${WIN_DIR_W//\\/\\\\} cannot be written)\$" ||
  win_fail "no data folder record: $(win_log_text)"
[ "$(win_store "$data/my_setting.sqlite" | wc -l)" -eq 15 ] || win_fail "not 15 settings in $data"
[ -f "$data/my_db.sqlite" ] || win_fail "no schedules file in $data"

# Closed to the tray, then started again: the main window comes back.
win_wait_for win_has_window Tessly || win_fail "no main window"
main=$(win_window_id Tessly)
win_close_window "$main"
hidden() { ! xwininfo -id "$main" 2>/dev/null | grep -q IsViewable; }
win_wait_for hidden || win_fail "close did not hide the main window"
status=0
win_run_within 60 "the second start" env -C "$WIN_DIR" "$WINE" "$WIN_EXE_W" >"$WIN_TMP/second.txt" 2>&1 \
  </dev/null || status=$?
[ "$status" -eq 0 ] || win_fail "the second start exited with $status: $(cat "$WIN_TMP/second.txt")"
grep -q "程序已经在运行了" "$WIN_TMP/second.txt" || win_fail "the second start printed: $(cat "$WIN_TMP/second.txt")"
shown() { win_has_window Tessly; }
win_wait_for shown || win_fail "the second start did not show the main window"
kill -0 "$WIN_PID" 2>/dev/null || win_fail "the first instance went away"
echo "PASS"
