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
source "$(dirname "$0")/speed_session.sh"
repeat=20
{ printf 'item 1\nopen big.pgm\n'; for ((k = 0; k < repeat; k++)); do printf 'command 410\nitem 2\n'; done; echo quit; } > base.script
{ printf 'item 1\nopen big.pgm\n'; for ((k = 0; k < repeat; k++)); do printf 'command 410\nitem 1\n'; done; echo quit; } > run.script

time_sessions scale big.pgm out.pgm 1024 1024
echo "scale command:         ${c} us (whole command: read, scale, write)"
echo "session, ${repeat} x Cancel: ${b} us"
echo "session, ${repeat} x OK:     ${r} us"
echo "one Scale run, 1024 rows: $(((r - b) / repeat)) us"
