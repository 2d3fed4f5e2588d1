#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop from the repository
# root (where the shipped oxl.ini lives). Arguments go to ordwell.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/ordwell "$@"
