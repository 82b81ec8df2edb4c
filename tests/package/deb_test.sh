#!/usr/bin/env bash
# The Debian package: its menu entry, AppStream metadata and Debian policy
# checked (desktop-file-validate, appstreamcli, lintian: no errors or warnings); then its
# files unpacked into a folder mounted read-only and run from there by a user
# who is not root, under Xvfb, started through a link in ~/bin: the first run
# writes into that user's data folder and nowhere else, the icon and the help
# are found in share/tessly (every window shows favicon.ico), the menu entry
# names the window class, the usage names the command "tessly", and a second
# start shows the hidden main window.
# Usage: tests/package/deb_test.sh DEB   (as root: mounts, another user)
. "$(dirname "$0")/../e2e/lib.sh"
deb=$(realpath "${1:?usage: deb_test.sh DEB}")
[ "$(id -u)" -eq 0 ] || e2e_fail "run as root: the test mounts a read-only folder and runs Tessly as another user"
# A mount namespace of its own: the read-only mount goes with it.
if [ "${TESSLY_DEB_TEST_NS:-}" != own ]; then
  export TESSLY_DEB_TEST_NS=own
  exec unshare -m --propagation private -- bash "$0" "$@"
fi
e2e_init "$deb" none

# The checks of the package itself.
unpacked=$E2E_TMP/unpacked
dpkg-deb -x "$deb" "$unpacked"
desktop=$unpacked/usr/share/applications/app.tessly.Tessly.desktop
desktop-file-validate "$desktop" || e2e_fail "desktop-file-validate: $desktop"
appstreamcli validate --no-net --pedantic "$unpacked/usr/share/metainfo/app.tessly.Tessly.metainfo.xml" >"$E2E_TMP/as.txt" 2>&1 ||
  e2e_fail "appstreamcli validate: $(cat "$E2E_TMP/as.txt")"
# Warnings too: a manual page, a copyright notice.
lintian --fail-on error,warning --suppress-tags-from-file /dev/null "$deb" >"$E2E_TMP/lintian.txt" 2>&1 ||
  e2e_fail "lintian: $(cat "$E2E_TMP/lintian.txt")"
grep -E '^[EW]: ' "$E2E_TMP/lintian.txt" && e2e_fail "lintian errors or warnings"
for size in 16 24 32 48 64 128 256; do
  icon=$unpacked/usr/share/icons/hicolor/${size}x$size/apps/tessly.png
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x$size" ] || e2e_fail "icon $icon is not ${size}x$size"
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || e2e_fail "no library dependencies worked out: $(dpkg-deb -f "$deb" Depends)"

# The files, read-only, as an installed tree is to its users.
ro=$E2E_TMP/ro
mkdir -p "$ro"
mount --bind "$unpacked" "$ro"
mount -o remount,ro,bind "$ro"
# The processes first (a folder they still run from cannot be unmounted), then
# the mount, then the files.
trap 'end_processes 10 "${E2E_PIDS[@]:-}"; umount "$ro" 2>/dev/null || true; e2e_cleanup' EXIT
touch "$ro/usr/bin/probe" 2>/dev/null && e2e_fail "the bind mount is writable"

# A user who is not root, with a home of its own and a link ~/bin/tessly.
uid=4242
home=$E2E_TMP/home
mkdir -p "$home/bin"
ln -s "$ro/usr/bin/tessly" "$home/bin/tessly"
chown -R $uid:$uid "$home" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 755 "$E2E_TMP"
e2e_display tray
# as_user CMD...: the command as that user, with a clean environment.
as_user=(env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"
  XDG_CONFIG_HOME="$XDG_CONFIG_HOME" LANG=C.UTF-8 setpriv --reuid=$uid --regid=$uid --clear-groups)
touch "$E2E_TMP/before"

# The usage names the command as the user typed it.
"${as_user[@]}" "$home/bin/tessly" --help >"$E2E_TMP/help.txt" 2>&1 || e2e_fail "tessly --help: $(cat "$E2E_TMP/help.txt")"
grep -q '^Usage: tessly \[options\]$' "$E2E_TMP/help.txt" || e2e_fail "tessly --help: $(cat "$E2E_TMP/help.txt")"

"${as_user[@]}" "$home/bin/tessly" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
pid=$!
E2E_PIDS+=($pid)
data=$home/.local/share/Tessly
has_log() { compgen -G "$data/logs/*.log" >/dev/null; }
e2e_wait_for has_log || e2e_fail "no log in $data: $(cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt")"
log=$(ls "$data"/logs/*.log)
e2e_wait_for grep -q "show_all_tasks" "$log" || e2e_fail "the tile never drew: $(cat "$log")"
# The program folder is the real one, the bundle comes from share/tessly.
head -n 2 "$E2E_TMP/out.txt" | diff - <(printf '%s\n%s\n' "$ro/usr/bin" "$ro/usr/share/tessly/cacert.pem") ||
  e2e_fail "stdout: $(cat "$E2E_TMP/out.txt")"
grep -q -- "- INFO: data folder: $data (the program folder $ro/usr/bin cannot be written)$" "$log" ||
  e2e_fail "no data folder record: $(cat "$log")"
[ -f "$data/my_setting.sqlite" ] && [ -f "$data/my_db.sqlite" ] || e2e_fail "no stores in $data: $(ls -la "$data")"
# Nothing of Tessly's anywhere else the user can write (files of that user
# only: other programs may be writing into /tmp meanwhile).
stray=$(find "$home" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" /tmp -newer "$E2E_TMP/before" -type f -user $uid \
  \( -name '*.sqlite' -o -name '*.log' -o -name update.txt \) -not -path "$data/*" 2>/dev/null || true)
[ -z "$stray" ] || e2e_fail "files written outside the data folder: $stray"

# The icon: every window carries ours, found in share/tessly (the tile and
# the dialogs name no icon file of their own), not a generic picture.
e2e_wait_for e2e_has_window Tessly || e2e_fail "no main window"
main=$(e2e_window_id Tessly)
e2e_wait_for e2e_has_window TesslyTile || e2e_fail "no tile"
convert "$ro/usr/share/tessly/favicon.ico[2]" -depth 8 rgba:"$E2E_TMP/icon32.rgba" || e2e_fail "cannot read favicon.ico"
# Docks match the window to its menu entry by its class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
xprop -id "$main" WM_CLASS | grep -qF "= \"$wm_class\"," ||
  e2e_fail "the menu entry names the class '$wm_class', the window has $(xprop -id "$main" WM_CLASS)"
for window in "$main" "$(e2e_window_id TesslyTile)"; do
  xprop -id "$window" -notype 32c _NET_WM_ICON | python3 -c '
import sys
words = sys.stdin.read().partition("=")[2].replace(",", " ").split()
values = [int(w, 0) for w in words]
want = open(sys.argv[1], "rb").read()
i = 0
while i + 2 <= len(values):
    w, h = values[i], values[i + 1]
    if (w, h) == (32, 32):
        pixels = values[i + 2:i + 2 + w * h]
        for n, argb in enumerate(pixels):
            r, g, b, a = want[4 * n:4 * n + 4]
            got = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24)
            if abs(got[3] - a) > 2 or (a > 0 and max(abs(x - y) for x, y in zip(got[:3], (r, g, b))) > 2):
                sys.exit("pixel %d is %s, favicon.ico has %s" % (n, got, (r, g, b, a)))
        sys.exit(0)
    i += 2 + w * h
sys.exit("no 32x32 icon in %r" % words[:4])' "$E2E_TMP/icon32.rgba" >"$E2E_TMP/icon.txt" 2>&1 ||
    e2e_fail "window $window does not show favicon.ico: $(cat "$E2E_TMP/icon.txt")"
done
# The help: "使用说明", the fourth of six buttons on the Home tab's first row,
# opens the help window with introduction.md rendered (dark text pixels).
read -r mw < <(xwininfo -id "$main" | awk '/Width:/{print $2}')
slot=$(((mw - 70) / 6))
xdotool mousemove --window "$main" $((35 + slot * 7 / 2)) 102 click 1
e2e_wait_for e2e_has_window 使用说明 || e2e_fail "使用说明 opened no help window"
help=$(e2e_window_id 使用说明)
has_text() {
  import -window "$help" -crop 900x400+20+20 -colorspace gray -depth 8 gray:- 2>/dev/null |
    python3 -c 'import sys; sys.exit(0 if sum(b < 110 for b in sys.stdin.buffer.read()) > 500 else 1)'
}
e2e_wait_for has_text || e2e_fail "the help window shows no text: $(cat "$E2E_TMP/err.txt")"
grep -q "^help: " "$E2E_TMP/err.txt" && e2e_fail "the help text was not found: $(cat "$E2E_TMP/err.txt")"
e2e_close_window "$help"

# The second start shows the hidden main window.
e2e_close_window "$main"
hidden() { ! e2e_viewable "$main"; }
e2e_wait_for hidden || e2e_fail "close did not hide the main window"
status=0
e2e_run_within 20 "the second start" "${as_user[@]}" "$home/bin/tessly" >"$E2E_TMP/second.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] && [ "$(cat "$E2E_TMP/second.txt")" = "程序已经在运行了" ] ||
  e2e_fail "the second start: status $status, $(cat "$E2E_TMP/second.txt")"
shown() { e2e_viewable "$main"; }
e2e_wait_for shown || e2e_fail "the second start did not show the main window"
echo "deb_test: ok"
