#!/usr/bin/env bash
# Installs the Debian packages Tessly needs. Idempotent: packages already
# present are skipped. Runs as root or through sudo.
#   install-deps.sh run   what building and running Tessly on Linux needs
#   install-deps.sh       that, and everything the tests and the Windows build need
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build ccache pkg-config
  # libraries
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  libsqlite3-dev libspdlog-dev libfmt-dev libcurl4-openssl-dev libmd4c-dev libmd4c-html0-dev
  ca-certificates fonts-wqy-microhei
  # Qt's own texts (message box buttons) in Chinese, for Linux and the Windows zip
  qt6-translations-l10n
  # a virtual display with a window manager and a tray, where there is no display
  xvfb xauth openbox trayer x11-utils
)
if [ "${1:-all}" != run ]; then
  packages+=(
    clang-format python3
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev openssl libicu-dev
    # the value decoder's fuzz target (libFuzzer comes with clang's runtime)
    clang libclang-rt-14-dev
    # screenshots and input for the end-to-end tests
    imagemagick xdotool
    # the screen-reader bus and a client reading it (the tile's accessibility tree)
    at-spi2-core dbus python3-gi gir1.2-atspi-2.0 python3-pyatspi
    # end-to-end tests with a session bus, or a server on a fixed port, in a
    # network namespace of their own (ip brings up its loopback)
    iproute2
    # a compositor, for the tile's see-through background
    xcompmgr
    # xrandr: monitors laid out on one Xvfb screen (the tile on two monitors)
    x11-xserver-utils
    # the Debian package (dpkg-shlibdeps works out its dependencies) and its
    # checks: the menu entry, the AppStream metadata, Debian's policy
    dpkg-dev desktop-file-utils appstream lintian
    # the Windows program and layer: cross-compiled with mingw-w64, run under
    # wine; zstd unpacks the Qt kit
    g++-mingw-w64-x86-64-posix wine wine64 zstd
    # the accessibility bus (AT-SPI), read and driven by the end-to-end tests
    at-spi2-core python3-pyatspi dbus python3-gi gir1.2-atspi-2.0
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is already installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
