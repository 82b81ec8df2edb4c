#!/usr/bin/env bash
# The Windows side, under wine and headless:
#   1. the Qt-free code and the Windows layer, cross-compiled with mingw-w64,
#      their unit tests run from CTest;
#   2. Tessly.exe built with the Qt kit and packed as the zip users download
#      (scripts/package-windows.sh), then driven end to end from that zip.
# Usage: scripts/test-windows.sh [LAYER_BUILD_DIR [PROGRAM_BUILD_DIR]]
# TESSLY_LINUX_PROGRAM_DIR / TESSLY_LINUX_BUILD_DIR (the Linux build) let the
# tests that compare the two builds run; without them those are skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
build=$(mkdir -p "$build" && cd "$build" && pwd)
program_build=${2:-$root/build-win}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
ninja -C "$build" -j"${TESSLY_JOBS:-$(nproc)}"

wine64=/usr/lib/wine/wine64
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: creating the wine prefix"
  # Each wine step has a deadline: a prefix that never settles fails the run
  # instead of holding it.
  timeout 600 "$wine64" wineboot -i >/dev/null 2>&1 </dev/null ||
    { echo "test-windows: wineboot did not create the prefix within 600 s" >&2; exit 1; }
  # A crashing test must not open a dialog and hang the run.
  timeout 120 "$wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  # Hidden windows and the last tray icon otherwise stall 2 s each on a bare X server.
  timeout 120 "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  timeout 120 wineserver -w || { echo "test-windows: wineserver did not end within 120 s" >&2; exit 1; }
fi

script=$build/run-wine-tests.sh
cat >"$script" <<INNER
#!/bin/sh
set -u
# A persistent server: otherwise every test lingers 3 s for it to exit.
timeout 120 wineserver -p </dev/null >/dev/null 2>&1
timeout 600 "$wine64" wineboot </dev/null >/dev/null 2>&1
# A failing test is run again, at most twice: under wine the pipe tests now
# and then never exit after passing, or fail to start at all (seen in about one
# run of three; the cause is not found). A test failing three times fails.
ctest --test-dir "$build" --output-on-failure --timeout 120 --repeat until-pass:3
rc=\$?
timeout 60 wineserver -k
exit \$rc
INNER
chmod +x "$script"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$script"

echo "test-windows: Tessly.exe and its zip"
bash "$root/scripts/package-windows.sh" "$program_build"
echo "test-windows: the zip under wine"
ctest --test-dir "$program_build" -j"${TESSLY_JOBS:-$(nproc)}" --output-on-failure --timeout 300
