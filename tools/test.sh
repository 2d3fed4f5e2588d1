#!/usr/bin/env bash
# Builds and runs every test: the plain build, the same suite under
# AddressSanitizer and UBSan, and each fuzz target for a short bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ORDWELL_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}   # 8 at most unless told: others may build here too
fuzz_seconds=${ORDWELL_FUZZ_SECONDS:-20}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure)
# The Python package's tests, on the plain build only (a sanitized module
# cannot load into python3). Exit 5 is pytest's "no tests collected".
if [ -f build/python/ordwell/__init__.py ]; then
  status=0
  ORDWELL_BINARY_DIR="$PWD/build" /usr/bin/python3 -m pytest -q tests/python || status=$?
  [ $status -eq 0 ] || [ $status -eq 5 ] || exit $status
fi

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORDWELL_SANITIZE=ON -DORDWELL_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest -j "$jobs" --output-on-failure)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORDWELL_FUZZ=ON -DORDWELL_SANITIZE=ON -DORDWELL_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs"
shopt -s nullglob
# The targets run side by side, at most $jobs at a time; any finding fails the run.
pids=() names=()
for f in build/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  # Seeds: small valid files the plain test run wrote (build/seeds/FORMAT).
  for seeds in build/seeds/${name#fuzz_} fuzz/seeds/${name#fuzz_}; do
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  done
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  echo "fuzzing $name for ${fuzz_seconds}s"
  "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
    >"build/fuzz/$name.log" 2>&1 &
  pids+=($!) names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]} found a fault:"
    tail -n 40 "build/fuzz/${names[$i]}.log"
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1
echo "fuzz: all targets clean"
