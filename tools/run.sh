#!/usr/bin/env bash
# Installs what building and running need, builds what `cmake --install`
# installs (the executable with its desktop and SDL modules, and the Python
# package its batch command runs; no tests), and starts the desktop from the
# repository root, where the shipped oxl.ini lives. Arguments go to ordwell.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target installed_parts
exec build/ordwell "$@"
