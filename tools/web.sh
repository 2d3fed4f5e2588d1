#!/usr/bin/env bash
# The browser edition: builds the desktop with Debian's emscripten into
# build/web/ (ordwell.html, ordwell.js, ordwell.wasm, ordwell.data).
#
#   bash tools/web.sh            install what is missing, build
#   bash tools/web.sh --serve    ... then serve build/web on 127.0.0.1
#   bash tools/web.sh --serve-only [--port N]   serve what is built
#
# The libraries the desktop uses (zlib, libpng, FreeType, libtiff, cfitsio,
# libimagequant) are built with emcc from Debian's source packages of the
# versions installed on this machine, fetched by `apt-get source` through an
# apt configuration of this script's own under build/web/deps (the machine's
# own sources stay untouched), into a prefix cached there: built again only
# when a version changes. Nothing else is downloaded: emscripten's ports
# cannot be used (Debian's emscripten has a frozen cache).
#
# ORDWELL_JOBS (default 4) limits the compilers' parallel jobs;
# ORDWELL_WEB_DIR builds elsewhere than build/web.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ORDWELL_WEB_DIR:-$root/build/web}
deps=$out/deps
prefix=$deps/prefix
jobs=${ORDWELL_JOBS:-4}
serve=0
build=1
port=8000
while [ $# -gt 0 ]; do
  case $1 in
    --serve) serve=1 ;;
    --serve-only) serve=1; build=0 ;;
    --port) port=${2:?--port needs a number}; shift ;;
    *) echo "usage: bash tools/web.sh [--serve | --serve-only] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

say() { echo "web.sh: $*"; }

# ---- The packages: the compiler, node (it runs emscripten's own tools), the
# browser the tests drive, the fonts the page preloads, and what apt-get
# source needs to unpack a package.
install_packages() {
  local pkgs=(emscripten nodejs chromium fonts-dejavu-core dpkg-dev debian-archive-keyring make cmake ninja-build
              ca-certificates python3)
  local missing=() p
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # npm installs the page test's puppeteer-core (tests/web/run.sh); some
  # nodejs builds carry their own npm, Debian's is a package of its own.
  command -v npm >/dev/null || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  say "installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# ---- emscripten 3.1.6 as Debian ships it, with the settings it needs here:
# its JS optimizer finds acorn only through NODE_PATH, node 18 and later
# must not use their own fetch for its output, and CMake's checks that run
# a test program must run it with a node that takes the flags given.
setup_emscripten() {
  export NODE_PATH=/usr/share/nodejs
  export EMSDK_PYTHON=/usr/bin/python3
  export NODE_OPTIONS=--no-experimental-fetch
  export BINARYEN_CORES=$jobs
  emulator="/usr/bin/node;--no-experimental-fetch"
  emcmake_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator"
                 -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
                 -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)
}

# ---- Debian's sources, the versions of the native libraries.
# source package : the -dev package whose version the native build uses
sources=(zlib:zlib1g-dev libpng1.6:libpng-dev freetype:libfreetype-dev tiff:libtiff-dev cfitsio:libcfitsio-dev
         libimagequant:libimagequant-dev)

# "zlib=1:1.2.13.dfsg-1 ...": what is asked for, the installed version when
# there is one.
wanted_versions() {
  local s name dev v
  for s in "${sources[@]}"; do
    name=${s%%:*}
    dev=${s#*:}
    v=$(dpkg-query -W -f='${source:Version}' "$dev" 2>/dev/null || true)
    echo "$name=${v:-any}"
  done
}

apt_private() {
  local apt=$deps/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  local key=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$apt/sources.list" <<EOF
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$key] http://deb.debian.org/debian-security bookworm-security main
EOF
  apt_opts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
            -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root
            -o Debug::NoLocking=1 -qq)
}

fetch_sources() {
  apt_private
  say "fetching Debian's source packages"
  apt-get "${apt_opts[@]}" update
  rm -rf "$deps/src"
  mkdir -p "$deps/src"
  local line name v
  for line in $(wanted_versions); do
    name=${line%%=*}
    v=${line#*=}
    # The installed version when the archive still has it; bookworm's own
    # otherwise (a security update since), which the stamp then records.
    if [ "$v" = any ] || ! (cd "$deps/src" && apt-get "${apt_opts[@]}" source "$name=$v" >/dev/null 2>&1); then
      [ "$v" = any ] || say "$name $v is no longer in the archive; taking bookworm's current one"
      (cd "$deps/src" && apt-get "${apt_opts[@]}" source "$name" >/dev/null)
    fi
  done
}

# The unpacked source folder of a package.
srcdir() {
  local d
  for d in "$deps/src/$1"-*/; do
    [ -d "$d" ] && { echo "${d%/}"; return; }
  done
  echo "web.sh: no source folder for $1" >&2
  exit 1
}

# log NAME COMMAND...: runs it with its output in build/web/deps/log/NAME.log,
# shown (the end of it) only when it fails.
log() {
  local name=$1
  shift
  mkdir -p "$deps/log"
  if ! "$@" >>"$deps/log/$name.log" 2>&1; then
    tail -n 40 "$deps/log/$name.log" >&2
    echo "web.sh: building $name failed (the whole log: $deps/log/$name.log)" >&2
    exit 1
  fi
}

build_libraries() {
  local b=$deps/build
  rm -rf "$b" "$prefix" "$deps/log"
  mkdir -p "$b" "$prefix/lib" "$prefix/include"

  say "zlib"
  local z
  z=$(srcdir zlib)
  log zlib bash -c "cd '$z' && emconfigure ./configure --static --prefix='$prefix' &&
    emmake make -j$jobs libz.a && emmake make install"

  say "libpng"
  log libpng emcmake cmake -S "$(srcdir libpng1.6)" -B "$b/png" "${emcmake_flags[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF -DM_LIBRARY= \
    -DZLIB_ROOT="$prefix"
  log libpng cmake --build "$b/png" -j "$jobs"
  log libpng cmake --install "$b/png"

  say "FreeType"
  log freetype emcmake cmake -S "$(srcdir freetype)" -B "$b/freetype" "${emcmake_flags[@]}" -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON \
    -DZLIB_ROOT="$prefix"
  log freetype cmake --build "$b/freetype" -j "$jobs"
  log freetype cmake --install "$b/freetype"

  say "libtiff"
  local off=() o
  for o in jpeg old-jpeg jpeg12 webp zstd lzma jbig lerc libdeflate cxx tiff-tools tiff-tests tiff-contrib tiff-docs; do
    off+=("-D$o=OFF")
  done
  log tiff emcmake cmake -S "$(srcdir tiff)" -B "$b/tiff" "${emcmake_flags[@]}" -Dzlib=ON -Dpixarlog=ON "${off[@]}" \
    -DZLIB_ROOT="$prefix"
  log tiff cmake --build "$b/tiff" -j "$jobs"
  log tiff cmake --install "$b/tiff"

  say "cfitsio"
  local c
  c=$(srcdir cfitsio)
  # Its byte-order test knows no wasm32, which is little-endian: without
  # this every read fails its own check of the byte swapping.
  if ! grep -q __EMSCRIPTEN__ "$c/fitsio2.h"; then
    sed -i '0,/^#if defined(__alpha) && /s//#if defined(__EMSCRIPTEN__) || defined(__wasm32__)\n#define BYTESWAPPED TRUE\n#define LONGSIZE 32\n\n#elif defined(__alpha) \&\& /' \
      "$c/fitsio2.h"
  fi
  log cfitsio bash -c "cd '$c' && CPPFLAGS='-I$prefix/include' LIBS='-L$prefix/lib -lz' \
    emconfigure ./configure --host=wasm32-unknown-emscripten --disable-curl --prefix='$prefix' FC=none &&
    emmake make -j$jobs libcfitsio.a"
  cp "$c/libcfitsio.a" "$prefix/lib/"
  cp "$c"/fitsio.h "$c"/fitsio2.h "$c"/longnam.h "$prefix/include/"

  say "libimagequant"
  local q
  q=$(srcdir libimagequant)
  # Only the static library: its install rule wants the shared one too.
  log imagequant emcmake cmake -S "$q" -B "$b/imagequant" "${emcmake_flags[@]}" -DBUILD_WITH_SSE=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenMP=ON -DLIB_INSTALL_DIR=lib
  log imagequant cmake --build "$b/imagequant" -j "$jobs" --target imagequant_a
  cp "$b/imagequant/libimagequant_a.a" "$prefix/lib/libimagequant.a"
  cp "$q/libimagequant.h" "$prefix/include/"
}

# ---- The project itself.
build_project() {
  say "Ordwell"
  rm -f "$deps/log/project.log"
  log project emcmake cmake -S "$root" -B "$out/project" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator" -DORDWELL_WEB=ON -DORDWELL_WEB_PREFIX="$prefix" \
    -DORDWELL_WEB_OUTPUT="$out" -DORDWELL_WERROR="${ORDWELL_WERROR:-ON}"
  cmake --build "$out/project" -j "$jobs"
}

if [ $build = 1 ]; then
  install_packages
  setup_emscripten
  mkdir -p "$deps"
  stamp=$deps/versions
  want=$(wanted_versions)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ] || [ ! -f "$prefix/lib/libimagequant.a" ]; then
    start=$(date +%s)
    fetch_sources
    build_libraries
    echo "$want" >"$stamp"
    say "libraries built in $(($(date +%s) - start)) s"
  else
    say "libraries up to date ($deps)"
  fi
  start=$(date +%s)
  build_project
  say "built in $(($(date +%s) - start)) s: $(cd "$out" && ls -l ordwell.html ordwell.js ordwell.wasm ordwell.data |
    awk '{printf "%s %d  ", $9, $5}')"
fi

if [ $serve = 1 ]; then
  [ -f "$out/ordwell.html" ] || { echo "web.sh: nothing built in $out (run bash tools/web.sh)" >&2; exit 1; }
  say "serving $out at http://127.0.0.1:$port/ordwell.html (Ctrl+C ends)"
  cd "$out"
  exec /usr/bin/python3 -m http.server --bind 127.0.0.1 "$port"
fi
