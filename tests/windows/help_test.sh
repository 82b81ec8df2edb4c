#!/usr/bin/env bash
# "使用说明" on the Home tab opens the help window, 1000 x 600 and centred,
# showing introduction.md rendered: its first line, a level-one heading, stands
# much taller than the body text, and a level-two heading is taller than the
# body too. Markdown shown raw would give lines of one height.
. "$(dirname "$0")/lib.sh"
win_init "$@"
win_display

win_start
win_wait_for win_logged "show_all_tasks" || win_fail "the tile never drew: $(cat "$WIN_OUT")"
win_wait_for win_has_window Tessly || win_fail "no main window"
main=$(win_window_id Tessly)
read -r _ _ mw _ <<<"$(win_geometry "$main")"

# The Home tab's first row: six buttons sharing the width inside 35 px
# margins, "使用说明" the fourth.
slot=$(((mw - 70) / 6))
xdotool mousemove --window "$main" $((35 + slot * 7 / 2)) 102 click 1
win_wait_for win_has_window 使用说明 || win_fail "使用说明 opened no help window"
help=$(win_window_id 使用说明)
read -r hx hy hw hh <<<"$(win_geometry "$help")"
[ "$hw $hh" = "1000 600" ] || win_fail "the help window is ${hw}x$hh, not 1000x600"
[ "$hx $hy" = "460 240" ] || win_fail "the help window is at $hx,$hy, not centred at 460,240"

# text_lines: "top height" of each run of screen rows holding dark (text)
# pixels in the document view, which lies 20 px inside the window's top left.
text_lines() {
  import -window root -crop 900x400+$((hx + 20))+$((hy + 20)) -colorspace gray -depth 8 gray:- 2>/dev/null |
    python3 -c '
import sys
w, h = 900, 400
data = sys.stdin.buffer.read()
dark = [any(b < 110 for b in data[y * w:(y + 1) * w]) for y in range(h)] + [False]
start = None
for y, d in enumerate(dark):
    if d and start is None:
        start = y
    elif not d and start is not None:
        print(start, y - start)
        start = None'
}
# The help text arrives from a loading thread: wait until lines show. Body text
# is the common line height (the median); the first line, the level-one
# heading, stands at least twice as tall, and some later line (a level-two
# heading) over 1.4 times.
rendered() {
  text_lines | awk '{h[NR] = $2} END {
    if (NR < 5) exit 1
    n = 0; for (i = 1; i <= NR; i++) s[++n] = h[i]
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
    body = s[int((n + 1) / 2)]
    taller = 0; for (i = 2; i <= NR; i++) if (h[i] * 10 >= body * 14) taller = 1
    exit !(h[1] >= 2 * body && taller)
  }'
}
win_wait_seconds 30 rendered || win_fail "no rendered headings in the help window; text lines (top height): $(text_lines | awk 'NR <= 6' | tr '\n' ';')"
[ -n "${TESSLY_WIN_SCREENSHOT:-}" ] && win_screenshot "$TESSLY_WIN_SCREENSHOT"
kill -0 "$WIN_PID" 2>/dev/null || win_fail "the program went away"
echo "PASS"
