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
ordwell=$(realpath "${1:-build/ordwell}")
runs=${2:-11}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$src/oxl.ini" . 2>/dev/null || true
python3 -c "
import random
random.seed(8)
open('big.pgm', 'wb').write(b'P5 1024 1024 255\n' + bytes(random.getrandbits(8) for _ in range(1024 * 1024)))"
cat > base.script <<'END'
item 1
open big.pgm
command 630
item 74
quit
END
repeat=10
sed "s/^item 74\$/item 74$(printf '\\nitem 10%.0s' $(seq $repeat))/" base.script > run.script

now() { date +%s%N; }
declare -a tf tb tr
for ((i = 0; i < runs; i++)); do
  t0=$(now); "$ordwell" filter big.pgm out.pgm median >/dev/null; t1=$(now)
  "$ordwell" --headless --script base.script >/dev/null; t2=$(now)
  "$ordwell" --headless --script run.script >/dev/null; t3=$(now)
  tf+=($(((t1 - t0) / 1000))); tb+=($(((t2 - t1) / 1000))); tr+=($(((t3 - t2) / 1000)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
f=$(median "${tf[@]}"); b=$(median "${tb[@]}"); r=$(median "${tr[@]}")
p=$(((r - b) / repeat))
echo "filter median:           ${f} us (whole command: read, filter, write)"
echo "session without Process: ${b} us"
echo "session with ${repeat} runs:   ${r} us"
awk -v p="$p" -v f="$f" 'BEGIN { printf "Process run:             %d us, %.2f x the command line'"'"'s filter\n", p, p / f }'
