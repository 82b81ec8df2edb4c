#!/usr/bin/env bash
# Start with Windows: the Other tab's "是否允许开机自启" writes the current user's
# Run value "Tessly", the quoted path of Tessly.exe in its Chinese folder, and
# clearing it deletes the value; "恢复默认" (Home tab, then "确认") removes the
# value too and ends the program. Read back with wine's own `reg query`.
. "$(dirname "$0")/lib.sh"
win_init "$@"
win_display

RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# reg writes in the ANSI code page: 1252 turns 张三 into "??"; under a Chinese
# locale wine takes code page 936, which iconv turns back into UTF-8 exactly.
run_value() {
  LC_ALL=zh_CN.UTF-8 timeout -k 5 60 "$WINE" reg query "$RUN_KEY" /v Tessly 2>/dev/null </dev/null | iconv -f GBK -t UTF-8 |
    tr -d '\r' | sed -n 's/^    Tessly    REG_SZ    //p'
}
want="\"$WIN_EXE_W\""
value_is_wanted() { [ "$(run_value)" = "$want" ]; }
value_is_absent() { [ -z "$(run_value)" ]; }
# setting KEY: the stored value, decoded (the store keeps pickled lists).
setting() {
  win_store "$WIN_DIR/my_setting.sqlite" | python3 -c '
import pickle, sys
for line in sys.stdin:
    key, value = line.rstrip("\n").split("\t")
    if key == sys.argv[1]:
        print(pickle.loads(bytes.fromhex(value)))' "$1"
}
setting_is() { [ "$(setting "$1")" = "$2" ]; }

value_is_absent || win_fail "a fresh prefix already has the Run value: $(run_value)"
win_start
win_wait_for win_logged "show_all_tasks" || win_fail "the tile never drew: $(cat "$WIN_OUT")"
win_wait_for win_has_window Tessly || win_fail "no main window"
main=$(win_window_id Tessly)
read -r _ _ mw _ <<<"$(win_geometry "$main")"

# Places in the main window's client area, from its layout: the tab bar runs
# along the top from the left (tabs about 45 px wide); the Other tab's first
# row is the autostart check button; the Home tab's first row holds the six
# buttons sharing the width inside 35 px margins, "恢复默认" the last.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }
home_tab=(34 23)
other_tab=(125 23)
autostart_box=(90 106)
slot=$(((mw - 70) / 6))
reset_button=($((mw - 35 - slot / 2)) 102)

click "${other_tab[@]}"
# Ticked, cleared and ticked again: the value follows each time.
for step in wanted absent wanted; do
  click "${autostart_box[@]}"
  win_wait_seconds 30 "value_is_$step" || win_fail "after a click on 是否允许开机自启 the Run value is not $step: '$(run_value)'"
done
[ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && win_screenshot "$TESSLY_WIN_SCREENSHOT"
win_wait_for setting_is auto_run "[1]" || win_fail "auto_run stored as $(setting auto_run), not [1]"
out=$(tr -d '\r' <"$WIN_OUT")
[ "$(grep -cx "开启软件自启动" <<<"$out")" -eq 2 ] || win_fail "not two 开启软件自启动 lines: $out"
[ "$(grep -cx "关闭软件自启动" <<<"$out")" -eq 1 ] || win_fail "not one 关闭软件自启动 line: $out"
# The program reads the value back itself: its data and REG_SZ (1).
grep -qxF "('$want', 1)" <<<"$out" || win_fail "no read-back line of the value: $out"

# Restore defaults: the confirmation's "确认" sits in its lower left quarter.
click "${home_tab[@]}"
click "${reset_button[@]}"
win_wait_for win_has_window 恢复默认 || win_fail "恢复默认 opened no confirmation"
ask=$(win_window_id 恢复默认)
read -r _ _ aw ah <<<"$(win_geometry "$ask")"
xdotool mousemove --window "$ask" $((aw * 28 / 100)) $((ah * 3 / 4)) click 1
win_expect_end "$WIN_PID" "restoring the defaults"
[ "$WIN_STATUS" -eq 0 ] || win_fail "exit status $WIN_STATUS after restoring the defaults"
value_is_absent || win_fail "the Run value outlived 恢复默认: $(run_value)"
setting_is auto_run "[0]" || win_fail "auto_run is $(setting auto_run) after 恢复默认, not [0]"
echo "PASS"
