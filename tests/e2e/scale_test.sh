#!/usr/bin/env bash
# At scale 2 on a 1280 x 800 screen (a 640 x 400 desktop) the main window,
# 499 x 466 at scale 1, opens wholly on the screen, its title bar included;
# its tabs scroll instead.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
for tool in xprop xwininfo; do
  command -v "$tool" >/dev/null || e2e_fail "no $tool (scripts/install-deps.sh installs it)"
done
E2E_XVFB_SCREENS="-screen 0 1280x800x24" e2e_display
e2e_program_dir
QT_SCALE_FACTOR=2 "$E2E_DIR/Tessly" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
pid=$!
E2E_PIDS+=($pid)
e2e_wait_for e2e_has_window TesslyTile || e2e_fail "no tile window: $(cat "$E2E_TMP/err.txt")"
main=$(e2e_window_id Tessly)
[ -n "$main" ] || e2e_fail "no main window"
# The frame as the window manager drew it: left, right, top, bottom.
framed() { xprop -id "$main" _NET_FRAME_EXTENTS | grep -q '= '; }
e2e_wait_for framed || e2e_fail "the window manager gave the main window no frame"
read -r left right top bottom < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r x y w h < <(xwininfo -id "$main" |
  awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}')
[ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le 1280 ] && [ $((y + h + bottom)) -le 800 ] ||
  e2e_fail "the framed main window at ($((x - left)), $((y - top))), $((w + left + right)) x $((h + top + bottom)), is not wholly on the 1280 x 800 screen"
kill -TERM $pid
e2e_expect_end $pid "SIGTERM"
echo "scale_test: ok"
