#!/usr/bin/env bash
# Installs the Debian 12 packages Ordwell needs to build, test and run, when
# any is missing. Safe to run again: it installs nothing when all are there.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config ninja-build
  libtiff-dev libcfitsio-dev libtiff-tools
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libimagequant-dev
  imagemagick netpbm graphicsmagick python3-astropy python3-pil
  xvfb xauth x11-apps hyperfine
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
