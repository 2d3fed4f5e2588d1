#!/usr/bin/env bash
# The Scale dialog's speed in a scripted desktop session:
#   bash bench/imagemenu_speed.sh [build/ordwell] [RUNS]
# A 1024 x 1024 image of noise is scaled to 1024 x 1024 through Image,
# Scale (headless: one posted step per target row, the strip told the
# percentage before each row, then the hand-over and the window's repaint).
# The run's time is a session that opens the dialog and presses OK twenty
# times less the same session that presses Cancel instead, divided by
# twenty; both open the image and the dialog the same way. The command
# line's `scale` of the same image is timed beside it.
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
repeat=20
{ printf 'item 1\nopen big.pgm\n'; for ((k = 0; k < repeat; k++)); do printf 'command 410\nitem 2\n'; done; echo quit; } > base.script
{ printf 'item 1\nopen big.pgm\n'; for ((k = 0; k < repeat; k++)); do printf 'command 410\nitem 1\n'; done; echo quit; } > run.script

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
echo "session, ${repeat} x Cancel: ${b} us"
echo "session, ${repeat} x OK:     ${r} us"
echo "one Scale run, 1024 rows: $(((r - b) / repeat)) us"
