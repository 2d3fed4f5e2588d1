#!/usr/bin/env bash
# The Scale dialog's speed in a scripted desktop session:
#   bash bench/imagemenu_speed.sh [build/ordwell] [RUNS]
# A 1024 x 1024 image of noise is scaled to 1024 x 1024 through Image,
# Scale (headless: one posted step per target row, the strip told the
# percentage before each row, then the hand-over and the window's repaint).
# The run's time is a session that presses OK less the same session that
# presses Cancel; both open the image and the dialog the same way. The
# command line's `scale` of the same image is timed beside it.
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
printf 'item 1\nopen big.pgm\ncommand 410\nitem 2\nquit\n' > base.script
printf 'item 1\nopen big.pgm\ncommand 410\nitem 1\nquit\n' > run.script

now() { date +%s%N; }
declare -a tc tb tr
for ((i = 0; i < runs; i++)); do
  t0=$(now); "$ordwell" scale big.pgm out.pgm 1024 1024 >/dev/null; t1=$(now)
  "$ordwell" --headless --script base.script >/dev/null; t2=$(now)
  "$ordwell" --headless --script run.script >/dev/null; t3=$(now)
  tc+=($(((t1 - t0) / 1000))); tb+=($(((t2 - t1) / 1000))); tr+=($(((t3 - t2) / 1000)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
c=$(median "${tc[@]}"); b=$(median "${tb[@]}"); r=$(median "${tr[@]}")
echo "scale command:         ${c} us (whole command: read, scale, write)"
echo "session with Cancel:   ${b} us"
echo "session with OK:       ${r} us"
echo "Scale run, 1024 rows:  $((r - b)) us"
