#!/usr/bin/env bash
# The update check of Tessly.exe over Schannel against a local HTTPS server
# that answers for the update host compiled into the program (TESSLY_UPDATE_HOST,
# from the build; a hosts file of the test's own points it at 127.0.0.1). The
# server's authority is appended to the program's cacert.pem, as wine's Schannel
# accepts any certificate when no CA file is set. Each case presses "检查更新" on
# the Home tab and reads the result from update.txt in the program folder, the
# log and the dialog on screen.
# Usage: update_test.sh ZIP   (root: mount and network namespaces of its own)
. "$(dirname "$0")/lib.sh"
win_private_mounts "$@"
win_init "$@"
# The build's setting (CMake passes it); tessly.app is its default.
host=${TESSLY_UPDATE_HOST:-tessly.app}
[[ $host =~ ^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$ ]] ||
  win_fail "TESSLY_UPDATE_HOST '$host' is not a host name this test can serve"

# The host name resolves to this namespace's loopback for wine too (it asks
# the C library, which reads /etc/hosts).
printf '127.0.0.1 localhost %s\n' "$host" >"$WIN_TMP/hosts"
mount --bind "$WIN_TMP/hosts" /etc/hosts || win_fail "cannot bind-mount a hosts file"

# Two authorities: ours, which the program will trust, and another one.
certs=$WIN_TMP/certs
mkdir -p "$certs"
make_ca() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" -keyout "$certs/$1.key" -out "$certs/$1.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null ||
    win_fail "openssl: CA $1"
}
# make_server CA: a certificate for the update host signed by CA.
make_server() {
  openssl req -new -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout "$certs/srv-$1.key" \
    -out "$certs/srv-$1.csr" 2>/dev/null || win_fail "openssl: request"
  printf 'subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$host" >"$certs/ext"
  openssl x509 -req -in "$certs/srv-$1.csr" -CA "$certs/$1.pem" -CAkey "$certs/$1.key" -CAcreateserial \
    -days 2 -extfile "$certs/ext" -out "$certs/srv-$1.pem" 2>/dev/null || win_fail "openssl: sign with $1"
}
make_ca ours "Tessly Test CA"
make_ca other "Another Test CA"
make_server ours
make_server other

# The version file, served whole with a Content-Length: s_server -WWW sends
# none but closes the connection, and wine's Schannel does not see that close,
# which leaves the transfer waiting for its time-out. -HTTP sends a file that
# holds the whole answer, headers and all.
www=$WIN_TMP/www
mkdir -p "$www"
printf '{"version": "9.9", "url": "https://%s/download", "notes": "其余的键不读"}\nsecond line, not read\n' \
  "$host" >"$WIN_TMP/update.txt"
printf 'HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %d\r\n\r\n' \
  "$(stat -c %s "$WIN_TMP/update.txt")" | cat - "$WIN_TMP/update.txt" >"$www/update.txt"

server_pid=
# serve CA: serves www over HTTPS on 127.0.0.1:443 with the certificate that CA
# signed.
serve() {
  [ -z "$server_pid" ] || end_processes 10 "$server_pid"
  (cd "$www" && exec openssl s_server -quiet -HTTP -accept 127.0.0.1:443 \
    -cert "$certs/srv-$1.pem" -key "$certs/srv-$1.key" >"$WIN_TMP/server.txt" 2>&1 </dev/null) &
  server_pid=$!
  WIN_PIDS+=("$server_pid")
  win_wait_for listening || win_fail "the HTTPS server did not start: $(cat "$WIN_TMP/server.txt")"
}
listening() {
  [ -n "$(ss -Hltn 'sport = :443')" ]
}

cp "$WIN_DIR/cacert.pem" "$WIN_TMP/cacert.pem.zip"
cat "$WIN_TMP/cacert.pem.zip" "$certs/ours.pem" >"$WIN_TMP/cacert.pem.ours"

# The browser: wine hands a web address to the programs listed under
# WineBrowser; this one writes down what it was given.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$WIN_TMP/opened.txt" >"$WIN_TMP/browser"
chmod +x "$WIN_TMP/browser"
win_display
win_reg_set 'HKCU\Software\Wine\WineBrowser' Browsers REG_SZ "$WIN_TMP/browser"
win_start
win_wait_for win_has_window Tessly || win_fail "no main window: $(cat "$WIN_OUT")"
win_wait_for win_logged show_all_tasks || win_fail "the program never finished starting"
main=$(win_window_id Tessly)

# The Home tab's six buttons share one row; "检查更新" is the fifth. Measured
# on a 499 px wide main window: its centre 357 px from the left, 102 px down.
press_update() {
  local x y w h
  read -r x y w h <<<"$(win_geometry "$main")"
  xdotool mousemove $((x + w * 357 / 499)) $((y + 102)) click 1
}

# failures_logged: how many failed checks the log holds.
failures_logged() {
  win_log_text | grep -c -- "INFO: 检查更新失败: " || true
}

# failed_since N: true once the log holds more than N failed checks.
failed_since() {
  [ "$(failures_logged)" -gt "$1" ]
}

dialog_gone() {
  ! win_has_window 检查更新
}

# dialog_band Y H: a digest of a band of the dialog's client area.
dialog_band() {
  import -window "$dialog" -crop "${w}x$2+0+$1" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}
# buttons_shown: the button bar (the bottom 30 rows) holds more than its
# background; it is empty while the check runs.
buttons_shown() {
  [ "$(import -window "$dialog" -crop "${w}x30+0+$((h - 30))" -depth 8 txt:- 2>/dev/null |
    awk 'NR == 2 {bg = $3} NR > 1 && $3 != bg {n++} END {print n + 0}')" -gt 200 ]
}
# press_in_dialog FRACTION: clicks the button bar at that part of its width
# (0.28 is the left button, "更新" or "确认"; 0.72 "取消").
press_in_dialog() {
  local x y
  read -r x y w h <<<"$(win_geometry "$dialog")"
  xdotool mousemove "$(awk -v x="$x" -v w="$w" -v f="$1" 'BEGIN {printf "%d", x + w * f}')" $((y + h - 13)) click 1
}

# name | server's authority | cacert.pem | state shown | curl's error in the log
cases=(
  "newer   ours   ours     newer    -"
  "foreign other  ours     network  60"
  "no-ca   ours   missing  network  77"
)
declare -A label
for row in "${cases[@]}"; do
  read -r name authority bundle state error <<<"$row"
  serve "$authority"
  case "$bundle" in
    ours) cp "$WIN_TMP/cacert.pem.ours" "$WIN_DIR/cacert.pem" ;;
    missing) rm -f "$WIN_DIR/cacert.pem" ;;
  esac
  echo stale >"$WIN_DIR/update.txt"
  rm -f "$WIN_TMP/opened.txt"
  failures_before=$(failures_logged)
  press_update
  win_wait_for win_has_window 检查更新 || win_fail "$name: no update dialog"
  dialog=$(win_window_id 检查更新)
  read -r _ _ w h <<<"$(win_geometry "$dialog")"
  [ "$w $h" = "300 100" ] || win_fail "$name: the dialog is ${w}x$h, not 300x100"
  case "$state" in
    newer)
      win_wait_for cmp -s "$WIN_TMP/update.txt" "$WIN_DIR/update.txt" ||
        win_fail "$name: update.txt is not the served file: $(head -c 200 "$WIN_DIR/update.txt")"
      ;;
    network)
      win_wait_for failed_since "$failures_before" || win_fail "$name: no failure in the log"
      win_log_text | grep -- "INFO: 检查更新失败: " | tail -n 1 | grep -qF -- "(curl error $error)" ||
        win_fail "$name: the log's failure is not curl error $error"
      [ ! -s "$WIN_DIR/update.txt" ] || win_fail "$name: update.txt not emptied"
      ;;
  esac
  win_wait_for buttons_shown || win_fail "$name: the dialog shows no buttons"
  [ "$state" = network ] || [ "$(failures_logged)" -eq "$failures_before" ] || win_fail "$name: a failure logged"
  [ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && import -window "$dialog" "${TESSLY_WIN_SCREENSHOT%.png}-$name.png"
  label[$name]=$(dialog_band 0 40)
  # The left button: "更新" opens the download page, "确认" of the network
  # error only closes; both close the dialog.
  press_in_dialog 0.28
  win_wait_for dialog_gone || win_fail "$name: the dialog did not close"
  case "$state" in
    newer)
      win_wait_for test -s "$WIN_TMP/opened.txt" || win_fail "$name: \"更新\" opened nothing"
      [ "$(cat "$WIN_TMP/opened.txt")" = "https://$host/download" ] ||
        win_fail "$name: \"更新\" opened $(cat "$WIN_TMP/opened.txt")"
      ;;
    network)
      [ ! -e "$WIN_TMP/opened.txt" ] || win_fail "$name: \"确认\" opened $(cat "$WIN_TMP/opened.txt")"
      ;;
  esac
done
# One label for one state: the two failures read alike, the new version not.
[ "${label[foreign]}" = "${label[no-ca]}" ] || win_fail "the two network errors show different labels"
[ "${label[newer]}" != "${label[foreign]}" ] || win_fail "the new version shows the network error's label"
echo "PASS"
