#!/usr/bin/env bash
# Fails when a layer includes a header of a layer it may not use: the kernel
# and the window system nothing of ours, the shell the kernel and the window
# system, the tool modules those three. The build's include roots already
# stop most of these; this also reads headers no target compiles yet.
# Usage: bash tools/check_layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
status=0
check() {   # check LAYER FORBIDDEN...
  local layer=$1; shift
  local pattern
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($(IFS='|'; echo "$*"))/"
  if grep -rnE --include='*.cpp' --include='*.h' "$pattern" "$layer"; then
    echo "layers: $layer/ includes from $* (above: the lines)"
    status=1
  fi
}
check kernel platform control modules app
check platform kernel control modules app
check control modules app
check modules app
[ $status -eq 0 ] && echo "layers: every include goes downwards"
exit $status
