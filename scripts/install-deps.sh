#!/usr/bin/env bash
# Installs every Debian package Tessly needs to build, run and test.
# Idempotent: packages already present are skipped. Runs as root or through sudo.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build ccache pkg-config clang-format
  # libraries
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev python3
  libsqlite3-dev libspdlog-dev libfmt-dev libcurl4-openssl-dev libmd4c-dev libmd4c-html0-dev
  ca-certificates fonts-wqy-microhei
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev openssl
  # the value decoder's fuzz target (libFuzzer comes with clang's runtime)
  clang libclang-rt-14-dev
  # headless GUI runs
  xvfb xauth openbox trayer imagemagick xdotool x11-utils
  # each end-to-end test in a network namespace of its own (ip brings up its loopback)
  iproute2
  # a compositor, for the tile's see-through background
  xcompmgr
  # the Windows layer, cross-compiled and run under wine
  g++-mingw-w64-x86-64-posix wine wine64
)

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
