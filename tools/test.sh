#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test: the plain
# build, the same suite under AddressSanitizer and UBSan, and each fuzz target
# for a short bounded run. Each step is a section below; a new step is a
# section of its own, and any failure stops the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ORDWELL_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}   # 8 at most unless told: others may build here too
fuzz_seconds=${ORDWELL_FUZZ_SECONDS:-20}
section() { echo; echo "==== $*"; }

section "packages the tests need"
bash tools/deps.sh test

section "formatting"
# Every C++ file as .clang-format lays it out (clang-format -i FILE mends one);
# Debian 12's clang-format is the version the layout was made with.
git ls-files '*.cpp' '*.h' | xargs clang-format-14 --dry-run --Werror
echo "formatting: every file as .clang-format lays it out"

section "plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDWELL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"

section "kernel state"
# The kernel keeps no state between calls: its library holds no writable data
# beyond the allowed process-wide items (the script says which and why).
bash tools/check_kernel_state.sh build/kernel/libordwell_kernel.a

section "plain tests"
(cd build && ctest -j "$jobs" --output-on-failure)
# The Python package's tests, on the plain build only (a sanitized module
# cannot load into python3). Exit 5 is pytest's "no tests collected".
if [ -f build/python/ordwell/__init__.py ]; then
  status=0
  ORDWELL_BINARY_DIR="$PWD/build" /usr/bin/python3 -m pytest -q tests/python || status=$?
  [ $status -eq 0 ] || [ $status -eq 5 ] || exit $status
fi

section "browser edition"
# The desktop built with emscripten into build/web (tools/web.sh; Debian's
# sources of the libraries, built once and cached in build/web/deps); every
# desktop script run on that build under node against the native run; then
# one session on the page in headless Chromium and on the native headless
# desktop: the same files saved, the same screen. Without Chromium, npm or a
# web build the page's half is skipped with the reason printed.
ORDWELL_JOBS=$jobs bash tools/web.sh
ORDWELL_JOBS=$jobs bash tests/web_scripts/run.sh build
bash tests/web/run.sh build

section "AddressSanitizer and UBSan"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORDWELL_SANITIZE=ON -DORDWELL_BENCH=OFF -DORDWELL_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
# LeakSanitizer's tracer otherwise crashes now and then at exit on a bogus thread-local range.
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 ctest -j "$jobs" --output-on-failure)
# The monkey: random desktop sessions under the sanitizers; its seeds are printed for replay.
/usr/bin/python3 tools/monkey.py build/asan/ordwell --jobs "$jobs" --seeds "${ORDWELL_MONKEY_SEEDS:-1,2,3,4,5,6,7,8,9,10,11,12}"

section "fuzz targets, ${fuzz_seconds}s each"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORDWELL_FUZZ=ON -DORDWELL_SANITIZE=ON -DORDWELL_BENCH=OFF -DORDWELL_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
shopt -s nullglob
# The targets run side by side, at most $jobs at a time; any finding fails the run.
pids=() names=()
for f in build/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  # Seeds: small valid files the plain test run wrote (build/seeds/FORMAT),
  # and the committed seeds and found inputs (fuzz/seeds/FORMAT, which the
  # plain build's fuzz_replay tests run).
  for seeds in build/seeds/${name#fuzz_} fuzz/seeds/${name#fuzz_}; do
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  done
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  echo "fuzzing $name for ${fuzz_seconds}s"
  max_len=$(awk -v n="$name" '$1 == n { print $2 }' fuzz/max_len)
  "$f" -artifact_prefix="build/fuzz/$name-" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 ${max_len:+-max_len="$max_len"} "$corpus" \
    >"build/fuzz/$name.log" 2>&1 &
  pids+=($!) names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]} found a fault (the input: build/fuzz/${names[$i]}-*; once mended, commit it to fuzz/seeds/${names[$i]#fuzz_}/):"
    tail -n 40 "build/fuzz/${names[$i]}.log"
    failed=1
  fi
done
for name in "${names[@]}"; do
  log=build/fuzz/$name.log
  echo "fuzz: $name: $(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') executions," \
       "$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -n 1)"
done
[ $failed -eq 0 ] || exit 1
echo "fuzz: all targets clean"
