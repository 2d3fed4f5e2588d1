#!/usr/bin/env bash
# The browser edition's speed against the native build (run by hand, after
# the native build and `bash tools/web.sh`):
#   bash bench/web_speed.sh
# Builds bench/web/web_speed.cpp twice, natively against build/'s kernel and
# with emcc against build/web/'s, runs the native one and the page one (in
# headless Chromium), and prints both: the convolution tool's median over a
# 1024 x 1024 image on one thread (the page has one; the native figure on
# every core follows), decoding a 1024 x 1024 PNG, and the desktop page's
# load to its first frame. Targets: the first frame within 1 s, each
# operation within 2 x native.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build web=$root/build/web
project=$web/project prefix=$web/deps/prefix
out=$web/bench
[ -f "$build/kernel/libordwell_kernel.a" ] || { echo "web_speed: build the native tree first (build/)" >&2; exit 1; }
[ -f "$project/kernel/libordwell_kernel.a" ] || { echo "web_speed: build the page first (bash tools/web.sh)" >&2; exit 1; }
[ -f "$web/node_modules/puppeteer-core/package.json" ] ||
  (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --loglevel=error puppeteer-core@24)
mkdir -p "$out"

# Native: the executable's flags (RelWithDebInfo) and its libraries.
c++ -std=c++20 -O2 -I"$root" "$root/bench/web/web_speed.cpp" "$build/kernel/libordwell_kernel.a" \
  -lpng -ltiff -lcfitsio -limagequant -lz -pthread -o "$out/web_speed_native"

# The page: the same source with emcc, linked with the web build's kernel
# and libraries.
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3 NODE_OPTIONS=--no-experimental-fetch
libs=()
for l in png16 tiff cfitsio imagequant z; do
  [ -f "$prefix/lib/lib$l.a" ] && libs+=("$prefix/lib/lib$l.a")
done
emcc -std=c++20 -O3 -msimd128 -msse2 -I"$root" "$root/bench/web/web_speed.cpp" "$project/kernel/libordwell_kernel.a" "${libs[@]}" \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMINIFY_HTML=0 -o "$out/web_speed.html"

native=$(cd "$out" && ./web_speed_native 1)
page=$(node "$root/bench/web/web_speed.mjs" "$web" "$out/web_speed.html")
echo "native (this machine, $(nproc) cores):"
echo "$native" | sed 's/^/  /'
echo "  median_1024_ms on every core: $(cd "$out" && ./web_speed_native 0 | awk '$1 == "median_1024_ms" { print $2 }')"
echo "page (headless Chromium $(/usr/bin/chromium --version 2>/dev/null | awk '{print $2}')):"
echo "$page" | sed 's/^/  /'
value() { awk -v k="$2" '$1 == k { print $2 }' <<<"$1"; }
for k in median_checksum png_checksum; do
  [ "$(value "$native" $k)" = "$(value "$page" $k)" ] || { echo "web_speed: $k differs between the page and native" >&2; exit 1; }
done
for k in median_1024_ms png_decode_1024_ms; do
  echo "$k: page / native = $(awk -v p="$(value "$page" $k)" -v n="$(value "$native" $k)" 'BEGIN { printf "%.2f", p / n }')"
done
echo "sizes: $(cd "$web" && ls -l ordwell.wasm ordwell.js ordwell.data 2>/dev/null | awk '{printf "%s %.2f MB  ", $9, $5 / 1048576}')"
