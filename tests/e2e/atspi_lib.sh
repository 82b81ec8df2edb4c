# The end-to-end walks by keys with a screen reader's bus: sourced after
# lib.sh. Gives the test a session bus of its own (inside its network
# namespace: the bus's socket is an abstract one, which belongs to it), the
# accessibility bus's socket in the test's runtime folder (else in ~/.cache,
# shared with every other session), and the questions the walks ask.
for tool in dbus-run-session xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is not installed (scripts/install-deps.sh)"
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || e2e_fail "python3-pyatspi is not installed (scripts/install-deps.sh)"
private_network "$0" "$@"
if [ "${TESSLY_E2E_BUS:-}" != own ]; then
  exec env TESSLY_E2E_BUS=own dbus-run-session -- bash "$0" "$@"
fi
e2e_init "$@"
e2e_display
e2e_program_dir
dbus-update-activation-environment XDG_RUNTIME_DIR DISPLAY || e2e_fail "cannot pass the runtime folder to the session bus"

atspi_here=$(dirname "${BASH_SOURCE[0]}")
# atspi ARGS...: one question to the bus, which must be answered within 30 s.
atspi() { timeout -k 5 30 /usr/bin/python3 "$atspi_here/atspi_tile.py" "$@"; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# focused_is PATTERN: the focus is on an object whose role|name|text matches.
focused_is() { [[ "$(atspi focused 2>/dev/null)" == $1 ]]; }
has_window() { e2e_has_window "$1"; }
no_window() { ! e2e_has_window "$1"; }
focus_moved_from() { [ "$(atspi focused 2>/dev/null)" != "$1" ]; }
# tab_to PATTERN: Tab until the focus is on what PATTERN matches (at most 8
# times), waiting after each Tab for the focus to move.
tab_to() {
  local i before trail=
  for i in 1 2 3 4 5 6 7 8; do
    before=$(atspi focused)
    [[ "$before" == $1 ]] && return 0
    trail+=" [$before]"
    xdotool key Tab
    wait_seconds 5 focus_moved_from "$before" || true
  done
  focused_is "$1" || e2e_fail "Tab never reached $1; the focus went$trail (window $(xdotool getactivewindow getwindowname))"
}
# dump_is TEXT: the tile's list on the bus reads TEXT (the last dump is kept
# in $E2E_TMP/dump.txt for the failure message).
dump_is() {
  atspi dump >"$E2E_TMP/dump.txt" 2>&1 || true
  [ "$(cat "$E2E_TMP/dump.txt")" = "$1" ]
}
# start_tessly: asks the registry first (so that the program finds the
# accessibility bus at once), starts the program with its accessibility on,
# waits for its main window and tile; sets main and tile to their ids and
# out to its standard output's file.
start_tessly() {
  atspi focused >/dev/null || e2e_fail "no accessibility registry on the session bus"
  out=$E2E_TMP/out.txt
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$E2E_DIR/Tessly" >"$out" 2>"$E2E_TMP/err.txt" &
  E2E_PIDS+=($!)
  e2e_wait_for_log "$out"
  e2e_wait_for e2e_has_window Tessly || e2e_fail "no main window"
  e2e_wait_for e2e_has_window TesslyTile || e2e_fail "no tile window"
  main=$(e2e_window_id Tessly)
  tile=$(e2e_window_id TesslyTile)
}
