#!/usr/bin/env bash
# Broken installs of the zip, each in a fresh copy of the program folder. A
# program without a console must never end silently: the user gets a message
# box, and the program ends with a failure status once it is dismissed.
#   - platforms/qwindows.dll missing: the program's box with Qt's reason ("no
#     Qt platform plugin could be initialized"), status 1, nothing written
#     (the toolkit starts before any file is);
#   - a read-only program folder and, where the user's data folder
#     %LOCALAPPDATA%\Tessly should be, a file: the program's box naming both,
#     status 1, nothing written. (A read-only folder alone is no failure: the
#     data then goes to the user's folder, places_test.sh.)
# As root (who writes through any chmod) the folder is made read-only with a
# read-only bind mount in a mount namespace of the test's own.
if [ "$(id -u)" -eq 0 ] && [ -z "${TESSLY_WIN_MNTNS:-}" ] && unshare -m true 2>/dev/null; then
  export TESSLY_WIN_MNTNS=own
  exec unshare -m -- bash "$0" "$@"
fi
. "$(dirname "$0")/lib.sh"
win_init "$@"
# A failed check may leave the folder read-only: make it removable again.
trap 'mend_read_only_folder 2>/dev/null || true; win_cleanup' EXIT
# Wine's own dialogs draw Chinese (the folder's name in the box) only with a
# linked font, as Windows does.
win_reg_set 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' Tahoma REG_MULTI_SZ \
  'wqy-microhei.ttc,WenQuanYi Micro Hei'
win_server_ended
win_display

fresh_folder() {
  rm -rf "$WIN_DIR"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$WIN_ZIP" "$(dirname "$WIN_DIR")"
}
box_or_end() { win_has_window Tessly || ! kill -0 "$WIN_PID" 2>/dev/null; }
listing() { (cd "$WIN_DIR" && find . | LC_ALL=C sort); }

# How each case breaks the folder, and how it is put back.
break_no_platform_plugin() { rm "$WIN_DIR/platforms/qwindows.dll"; }
break_read_only_folder() {
  if [ "${TESSLY_WIN_MNTNS:-}" = own ]; then
    mount --bind "$WIN_DIR" "$WIN_DIR" && mount -o remount,bind,ro "$WIN_DIR"
  else
    chmod 0555 "$WIN_DIR"
  fi
  if touch "$WIN_DIR/.probe" 2>/dev/null; then
    rm -f "$WIN_DIR/.probe"
    return 1
  fi
}
mend_read_only_folder() {
  if [ "${TESSLY_WIN_MNTNS:-}" = own ]; then umount "$WIN_DIR"; else chmod 0755 "$WIN_DIR"; fi
}
user_data=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Tessly
break_no_data_folder() {
  mkdir -p "$(dirname "$user_data")" && echo "not a folder" >"$user_data" && break_read_only_folder
}
mend_no_data_folder() {
  mend_read_only_folder
  rm -f "$user_data"
}
mend_no_platform_plugin() { :; }

# case | exit status | what the start leaves in the folder | on standard error
cases=(
  "no_platform_plugin|1||no Qt platform plugin could be initialized"
  "no_data_folder|1||Tessly: the program folder $WIN_DIR_W cannot be written, and the data folder C:\\users\\$(id -un)\\AppData\\Local\\Tessly cannot be created"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name want_status want_new want_err <<<"$row"
  fresh_folder
  if ! "break_$name"; then
    echo "SKIP $name: the folder cannot be made read-only here"
    continue
  fi
  before=$(listing)
  win_start
  win_wait_for box_or_end || win_fail "$name: neither a message box nor an end: $(cat "$WIN_OUT")"
  win_has_window Tessly || win_fail "$name: the program ended without a message box: $(cat "$WIN_OUT")"
  box=$(win_window_id Tessly)
  read -r _ _ w h <<<"$(win_geometry "$box")"
  [ "$w $h" != "499 466" ] || win_fail "$name: the main window came up"
  kill -0 "$WIN_PID" 2>/dev/null || win_fail "$name: the program ended without waiting for the box"
  [ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && win_screenshot "${TESSLY_WIN_SCREENSHOT%.png}-$name.png"
  timeout 20 xdotool windowactivate --sync "$box" key Return || win_fail "$name: the box did not take the keyboard"
  win_expect_end "$WIN_PID" "$name: Return on the box"
  status=$WIN_STATUS
  case $want_status in
    nonzero) [ "$status" -ne 0 ] || win_fail "$name: exit status 0" ;;
    *) [ "$status" -eq "$want_status" ] || win_fail "$name: exit status $status, not $want_status" ;;
  esac
  new=$(comm -13 <(echo "$before") <(listing) | tr '\n' ' ')
  # shellcheck disable=SC2053  # the expected listing may hold a glob
  [[ "${new% }" == $want_new ]] || win_fail "$name: the start left '${new% }' in the folder"
  if [ -n "$want_err" ]; then
    grep -qF -- "$want_err" "$WIN_OUT" || win_fail "$name: standard error: $(cat "$WIN_OUT")"
  fi
  "mend_$name"
  echo "ok $name (exit status $status)"
done
echo "PASS"
