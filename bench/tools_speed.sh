#!/usr/bin/env bash
# The convolution tool's speed beside the command line, in one scripted run:
#   bash bench/tools_speed.sh [build/ordwell] [RUNS]
# A 1024 x 1024 image of noise is filtered with the median, alternately by
# `ordwell filter` and by the desktop's Process run (headless: one row per
# posted command, the progress strip redrawn at every new percentage). The
# run's time is a headless session with ten Process runs less the same
# session without them, divided by ten (one run is short beside the noise
# of a session's start on a shared machine); both sessions open the image
# and the tool the same way.
set -euo pipefail
source "$(dirname "$0")/speed_session.sh"
cat > base.script <<'END'
item 1
open big.pgm
command 630
item 74
quit
END
repeat=10
sed "s/^item 74\$/item 74$(printf '\\nitem 10%.0s' $(seq $repeat))/" base.script > run.script

time_sessions filter big.pgm out.pgm median
p=$(((r - b) / repeat))
echo "filter median:           ${c} us (whole command: read, filter, write)"
echo "session without Process: ${b} us"
echo "session with ${repeat} runs:   ${r} us"
awk -v p="$p" -v f="$c" 'BEGIN { printf "Process run:             %d us, %.2f x the command line'"'"'s filter\n", p, p / f }'
