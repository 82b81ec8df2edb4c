#!/usr/bin/env bash
# Builds the Debian package of Tessly, as scripts/package-windows.sh builds the
# zip: a Release build installed under /usr by CPack into
# tessly_<version>_amd64.deb, the executable stripped, the library dependencies
# worked out from it by dpkg-shlibdeps.
# Usage: scripts/package-deb.sh [BUILD_DIR]   (default: build-deb)
# Prints the package's path on the last line of its output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deb}
mkdir -p "$build" && build=$(cd "$build" && pwd)

# Debian's hardening flags (dpkg-buildflags), at -O2 as Debian builds: gcc
# 12's -O3 reports a false overlap in a string copy. Installing needs only the
# program, not the tests that "all" also builds.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSLY_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
ninja -C "$build" -j"${TESSLY_JOBS:-$(nproc)}" Tessly tessly_changelog tessly_man
version=$(sed -n 's/^project(Tessly VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb=$build/tessly_${version}_amd64.deb
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || { echo "package-deb: cpack made no $deb" >&2; exit 1; }
echo "package-deb: $(dpkg-deb -f "$deb" Depends)"
echo "$deb"
