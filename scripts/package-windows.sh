#!/usr/bin/env bash
# Builds Tessly.exe with the Windows kit and packs the zip Windows users
# download: Tessly-<version>-win64.zip holding the folder Tessly/ with the exe,
# only the DLLs it imports (followed with objdump, the mingw runtime stripped),
# the qwindows platform plugin and the qico image plugin (the icon is an .ico;
# the Fusion style is built into Qt6Widgets), favicon.ico, introduction.md,
# cacert.pem and Qt's Chinese texts (translations/qtbase_zh_CN.qm, from
# Debian's qt6-translations-l10n: Qt 6.4.2, the kit's version).
# Usage: scripts/package-windows.sh [BUILD_DIR]   (default: build-win)
# Prints the zip's path on the last line of its output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-win}
mkdir -p "$build" && build=$(cd "$build" && pwd)
say() { echo "package-windows: $*"; }

kit=$(bash "$root/scripts/windows-kit.sh")
qt=$kit/qt6-mingw
deps=$kit/deps
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSLY_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DTESSLY_WINDOWS_DEPS="$deps" -DCURL_DIR="$deps/lib/cmake/CURL" -Dmd4c_DIR="$deps/lib/cmake/md4c" >/dev/null
ninja -C "$build" -j"${TESSLY_JOBS:-$(nproc)}" Tessly

version=$(sed -n 's/^project(Tessly VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
stage=$build/package/Tessly
zip=$build/Tessly-$version-win64.zip
rm -rf "$build/package" "$zip"
mkdir -p "$stage/platforms" "$stage/imageformats" "$stage/translations"
program=$build/Tessly
cp "$program/favicon.ico" "$program/introduction.md" "$program/cacert.pem" "$stage/"
x86_64-w64-mingw32-strip -o "$stage/Tessly.exe" "$program/Tessly.exe"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/imageformats/qico.dll" "$stage/imageformats/"
qm=/usr/share/qt6/translations/qtbase_zh_CN.qm
[ -f "$qm" ] || { echo "package-windows: no $qm (install qt6-translations-l10n: scripts/install-deps.sh)" >&2; exit 1; }
cp "$qm" "$stage/translations/"

# Follow the imports from the exe and the plugins; a DLL found in none of these
# folders is one of Windows' own.
search=("$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
queue=("$stage/Tessly.exe" "$stage/platforms/qwindows.dll" "$stage/imageformats/qico.dll")
declare -A shipped=()
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -n "${shipped[$dll]:-}" ] && continue
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        shipped[$dll]=1
        x86_64-w64-mingw32-strip -o "$stage/$dll" "$dir/$dll"
        queue+=("$stage/$dll")
        break
      fi
    done
  done
done

(cd "$build/package" && cmake -E tar cf "$zip" --format=zip Tessly)
say "DLLs shipped: $(printf '%s ' "${!shipped[@]}" | tr ' ' '\n' | sort | tr '\n' ' ')"
say "unpacked $(du -sm "$stage" | cut -f1) MB; zip $(du -k "$zip" | cut -f1) KB"
echo "$zip"
