#!/usr/bin/env bash
# Prints the folder of a Windows kit (Qt 6.4.2 for mingw in qt6-mingw/, static
# SQLite, libcurl and md4c in deps/), finding or making it in this order:
#   1. TESSLY_WINDOWS_KIT: a kit folder or a .tar.zst of one;
#   2. ../shared/windows-kit/ beside the checkout (a tarball checked against its SHA256SUMS);
#   3. the user's cache, ${XDG_CACHE_HOME:-~/.cache}/tessly/;
#   4. otherwise it is built into that cache from Debian's source packages with
#      scripts/windows-kit/build-kit.sh (about 35 min on 2 cores, once).
# Tarballs are unpacked into the cache; everything said goes to stderr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tessly
say() { echo "windows-kit: $*" >&2; }

is_kit() { [ -f "$1/qt6-mingw/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$1/deps/lib/libsqlite3.a" ]; }

# unpack TARBALL: unpacks into the cache once, keyed by the tarball's checksum.
unpack() {
  local tarball=$1 sum dir
  sum=$(sha256sum "$tarball" | cut -c1-16)
  dir=$cache/kit-$sum
  if ! is_kit "$dir"; then
    say "unpacking $tarball into $dir"
    rm -rf "$dir.part" && mkdir -p "$dir.part"
    tar --zstd -xf "$tarball" -C "$dir.part"
    rm -rf "$dir" && mv "$dir.part" "$dir"
  fi
  is_kit "$dir" || { say "$tarball does not hold a kit"; return 1; }
  echo "$dir"
}

if [ -n "${TESSLY_WINDOWS_KIT:-}" ]; then
  if [ -d "$TESSLY_WINDOWS_KIT" ] && is_kit "$TESSLY_WINDOWS_KIT"; then
    (cd "$TESSLY_WINDOWS_KIT" && pwd)
    exit 0
  elif [ -f "$TESSLY_WINDOWS_KIT" ]; then
    unpack "$TESSLY_WINDOWS_KIT"
    exit 0
  fi
  say "TESSLY_WINDOWS_KIT=$TESSLY_WINDOWS_KIT is neither a kit folder nor a kit tarball"
  exit 1
fi

shared=$root/../shared/windows-kit
if [ -f "$shared/SHA256SUMS" ]; then
  tarball=$(find "$shared" -maxdepth 1 -name '*.tar.zst' | head -n 1)
  if [ -n "$tarball" ]; then
    if (cd "$shared" && sha256sum --quiet -c SHA256SUMS >&2); then
      unpack "$tarball"
      exit 0
    fi
    say "$tarball does not match its SHA256SUMS; not used"
  fi
fi

for dir in "$cache"/kit-* "$cache/built/kit"; do
  if is_kit "$dir"; then
    echo "$dir"
    exit 0
  fi
done

say "no kit found: building one into $cache/built (about 35 minutes on 2 cores, once)"
bash "$root/scripts/windows-kit/build-kit.sh" "$cache/built" >&2
is_kit "$cache/built/kit" || { say "the build made no kit"; exit 1; }
echo "$cache/built/kit"
