#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need
# (dosbox for the test that opens the office's files from inside DOSBox).
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libncurses-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev tmux libwpd-tools dosbox
  python3-dbfread python3-dbf python3-pyte
  lintian groff man-db dpkg-dev fakeroot)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
