#!/usr/bin/env bash
# Builds the Windows kit from Debian 12's own source packages:
#   WORK/kit/qt6-mingw/  Qt 6.4.2 qtbase (Core, Gui, Widgets, qwindows, the
#                        windowsvista style, qico), release, shared, stripped;
#   WORK/kit/deps/       static SQLite 3.40.1, libcurl 7.88.1 (Schannel, HTTP/HTTPS
#                        only) and md4c 0.4.8 with md4c-html;
# and packs it as WORK/qt6.4.2-mingw-x86_64-kit.tar.zst. Host tools (moc, rcc,
# uic) come from Debian's Qt 6.4.2. About 35 minutes and 1.1 GB on 2 cores.
# Usage: build-kit.sh WORK_DIR [all|qt|deps]   (as root or with sudo for apt)
# "qt" or "deps" builds only that half (the other half must then be there
# already for the tarball to be whole).
set -euo pipefail
WORK=${1:?usage: build-kit.sh WORK_DIR [all|qt|deps]}
PARTS=${2:-all}
mkdir -p "$WORK" && WORK=$(cd "$WORK" && pwd)
KIT=$WORK/kit
QT=$KIT/qt6-mingw
DEPS=$KIT/deps
SRC=$WORK/src
T0=$(date +%s)
lap() { echo "[$(($(date +%s) - T0)) s] $*"; }
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -qq --no-install-recommends qt6-base-dev qt6-base-dev-tools \
  g++-mingw-w64-x86-64-posix cmake ninja-build perl zstd dpkg-dev tcl8.6 >/dev/null
# The source packages: the same archives as the binary ones. Installed
# systems list them in debian.sources; debootstrap writes a one-line
# sources.list.
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -rqs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  elif grep -qs '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  else
    echo "build-kit: no Debian archive found in /etc/apt to fetch the source packages from" >&2
    exit 1
  fi
  $SUDO apt-get update -qq
fi

mkdir -p "$SRC" "$QT" "$DEPS/lib" "$DEPS/include" "$DEPS/bin"
cat >"$QT/mingw-w64-x86_64-posix.cmake" <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TC
TOOLCHAIN=$QT/mingw-w64-x86_64-posix.cmake

# --- Qt ---------------------------------------------------------------------
if [ "$PARTS" != deps ]; then
cd "$SRC"
[ -d qt6-base-6.4.2+dfsg ] || apt-get source -qq qt6-base=6.4.2+dfsg-10 >/dev/null 2>&1 || apt-get source -qq qt6-base >/dev/null
lap "qt6-base source unpacked"
mkdir -p "$WORK/build-qt" && cd "$WORK/build-qt"
# direct2d must stay on: 6.4.2 compiles its DirectWrite sources only with it,
# and qwindows.dll fails to link otherwise. tabletevent must be off: Debian's
# +dfsg tarball drops src/3rdparty/wintab.
"$SRC/qt6-base-6.4.2+dfsg/configure" \
  -prefix "$QT" -release -shared -xplatform win32-g++ \
  -qt-host-path /usr \
  -nomake tests -nomake examples \
  -no-dbus -no-opengl -no-icu -no-libjpeg \
  -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype \
  -no-feature-sql -no-feature-network -no-feature-xml \
  -no-feature-printsupport -no-feature-concurrent -no-feature-testlib \
  -no-feature-vulkan -no-feature-tabletevent -no-feature-androiddeployqt \
  -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1
lap "qt configured"
ninja -j"$(nproc)" >build.log 2>&1
cmake --install . --strip >install.log
lap "qt installed ($(du -sh "$QT" | cut -f1))"
fi
[ "$PARTS" = qt ] && exit 0

# --- SQLite: the amalgamation is made on the host, compiled for mingw ---------
cd "$SRC"
[ -d sqlite3-3.40.1 ] || apt-get source -qq sqlite3=3.40.1-2 >/dev/null 2>&1 || apt-get source -qq sqlite3 >/dev/null
cd sqlite3-3.40.1
[ -f sqlite3.c ] || { ./configure --disable-tcl >/dev/null && make sqlite3.c >/dev/null; }
x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -c sqlite3.c -o "$WORK/sqlite3.o"
x86_64-w64-mingw32-ar rcs "$DEPS/lib/libsqlite3.a" "$WORK/sqlite3.o"
cp sqlite3.h sqlite3ext.h "$DEPS/include/"
x86_64-w64-mingw32-gcc-posix -O2 shell.c sqlite3.c -o "$DEPS/bin/sqlite3.exe" -static
lap "sqlite built"

# --- libcurl with Schannel, HTTP and HTTPS only ------------------------------
cd "$SRC"
[ -d curl-7.88.1 ] || apt-get source -qq curl >/dev/null
curl_src=$(find "$SRC" -maxdepth 1 -type d -name 'curl-7.88.1*' | head -n 1)
cmake -S "$curl_src" -B "$WORK/build-curl" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$DEPS" \
  -DBUILD_SHARED_LIBS=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF \
  -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
  -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DENABLE_UNICODE=ON -DENABLE_MANUAL=OFF \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none >"$WORK/curl-configure.log"
ninja -C "$WORK/build-curl" -j"$(nproc)" install >"$WORK/curl-build.log"
lap "curl built"

# --- md4c (the Debian diff may be missing on the mirror: the orig tarball is
# enough; it unpacks as md4c-release-0.4.8)
cd "$SRC"
md4c_src=$(find "$SRC" -maxdepth 1 -type d -name 'md4c*0.4.8' | head -n 1)
if [ -z "$md4c_src" ]; then
  apt-get source -qq md4c >/dev/null 2>&1 || apt-get source -qq --download-only md4c >/dev/null 2>&1 || true
  md4c_src=$(find "$SRC" -maxdepth 1 -type d -name 'md4c*0.4.8' | head -n 1)
  if [ -z "$md4c_src" ]; then
    tar -xf md4c_0.4.8.orig.tar.gz
    md4c_src=$(find "$SRC" -maxdepth 1 -type d -name 'md4c*0.4.8' | head -n 1)
  fi
fi
cmake -S "$md4c_src" -B "$WORK/build-md4c" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$DEPS" -DBUILD_SHARED_LIBS=OFF >/dev/null
ninja -C "$WORK/build-md4c" -j"$(nproc)" install >/dev/null
lap "md4c built"

tar -C "$KIT" -cf - qt6-mingw deps | zstd -q -T0 -19 >"$WORK/qt6.4.2-mingw-x86_64-kit.tar.zst"
(cd "$WORK" && sha256sum qt6.4.2-mingw-x86_64-kit.tar.zst >SHA256SUMS)
lap "packed: $WORK/qt6.4.2-mingw-x86_64-kit.tar.zst"
