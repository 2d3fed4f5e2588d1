#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs, when any is missing:
#   bash tools/deps.sh [run]   building the executable and running the desktop
#   bash tools/deps.sh test    that, and what every test needs (tests/, the
#                              sanitizer and fuzz builds, the cross-checks)
#   bash tools/deps.sh bench   that, and the benchmarks' tools
# Each set includes the ones above it. Safe to run again: it installs nothing
# when all are there. Add a package to the list of the set that needs it.
set -euo pipefail
set_name=${1:-run}

# Building and running: compiler and build tools, and each library for its field.
run_pkgs=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev                                       # a window on the user's display, input, the beep
  libfreetype-dev libfontconfig-dev fonts-dejavu-core   # text
  libpng-dev zlib1g-dev                             # PNG files and screenshots
  libtiff-dev                                       # TIFF
  libcfitsio-dev                                    # FITS
  libimagequant-dev                                 # true colour to 256 colours
  python3-dev python3-numpy pybind11-dev            # the Python package (built by default)
  python3-dask python3-distributed                  # the batch command's cluster
  python3-venv python3-pip python3-setuptools python3-wheel   # pip install . into a venv
)
# The tests: GoogleTest, the fuzzers' compiler, the Python package's tests, and
# the programs the cross-checks compare with (each skipped when missing).
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14
  python3 python3-pytest
  python3-build                                     # the sdist and wheel (python3 -m build)
  imagemagick netpbm graphicsmagick python3-astropy python3-pil libtiff-tools
  xvfb xauth x11-apps xdotool
  desktop-file-utils man-db
  python3-xlib x11-xkb-utils
  openbox                                           # the X cases run under a window manager too
)
# The browser edition's packages (emscripten, nodejs, chromium, ...) are
# installed by tools/web.sh, which builds it.
# Benchmarks and whole-process timings.
bench_pkgs=(
  hyperfine
  python3-opencv
)

case $set_name in
  run) pkgs=("${run_pkgs[@]}") ;;
  test) pkgs=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
  bench) pkgs=("${run_pkgs[@]}" "${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  *) echo "usage: bash tools/deps.sh [run|test|bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
