#!/usr/bin/env bash
# Installs what Tessly needs, builds it and starts it. Without a display it
# says so and starts Tessly on a virtual one (Xvfb, with openbox and a tray).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

bash "$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSLY_TESTS=OFF >/dev/null
ninja -C "$build" -j"$(nproc)" Tessly
program=$build/Tessly/Tessly

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

# A display number nobody uses (no socket, no lock); another Xvfb may take
# the same number at the same moment, so one that does not come up is
# reported, not waited for.
n=
for candidate in $(seq 50 99); do
  [ -e /tmp/.X11-unix/X$candidate ] || [ -e /tmp/.X$candidate-lock ] || { n=$candidate; break; }
done
[ -n "$n" ] || { echo "run: no free X display number between :50 and :99" >&2; exit 1; }
echo "run: no display found; starting Tessly on the virtual X display :$n (Xvfb 1920x1080)."
echo "run: Ctrl+C here ends it; with ImageMagick, DISPLAY=:$n import -window root tessly.png takes a screenshot"
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY=:$n
up=
for _ in $(seq 1 100); do
  kill -0 $xvfb 2>/dev/null || break
  xdpyinfo >/dev/null 2>&1 && { up=1; break; }
  sleep 0.1
done
[ -n "$up" ] || { echo "run: Xvfb did not start on :$n (is the number taken?)" >&2; exit 1; }
openbox >/dev/null 2>&1 &
trayer --edge bottom --align right --widthtype pixel --width 100 --heighttype pixel --height 24 \
  --SetDockType true --SetPartialStrut true >/dev/null 2>&1 &
sleep 0.5
"$program"
