#!/usr/bin/env bash
# Makes the reference pictures in docs/ again from a build:
#   bash docs/pictures.sh [BUILD_DIR]
# Desktop pictures come from headless sessions on ImageMagick's built-in
# "wizard:" and "rose:" images; the dialog pictures from the platform tests'
# screenshots; the demo's from its test. Look at each before committing.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$src/build}")
docs=$src/docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/oxl.ini" "$work/"
cd "$work"
convert wizard: -resize 400x533\! -colorspace gray -depth 8 wizard.pgm
convert rose: -resize 512x480\! -colorspace gray -depth 8 rose.pgm
session() { HOME="$work" "$build/ordwell" --headless --script "$1" > /dev/null; }

cat > convolve.script <<'S'
key Enter
open wizard.pgm
command 630
item 73
item 10
move 200 300
screenshot convolve.png
quit
S
cat > palmgr.script <<'S'
key Enter
open wizard.pgm
command 610
move 200 300
screenshot palmgr.png
quit
S
cat > profiler.script <<'S'
key Enter
open rose.pgm
command 620
item 51
click 40 195
click 530 195
click 285 96
click 285 568
screenshot profiler.png
quit
S
cat > render.script <<'S'
key Enter
open rose.pgm
command 640
command 110
screenshot render.png
quit
S
for s in convolve palmgr profiler render; do session $s.script; done
cp convolve.png palmgr.png "$docs/"
convert profiler.png -crop 1024x600+0+0 +repage "$docs/profiler_rose.png"
convert render.png -crop 1000x520+0+0 +repage "$docs/render_window_rose.png"

# The dialogs, the menu, the pickers and the box (UserScreens), the Scale
# dialog mid-run and the demo scene.
"$build/ordwell_platform_tests" --gtest_filter='UserScreens.*' > /dev/null
for f in user_colorpicker user_every user_filepicker user_menu user_msgbox; do
  cp "${TMPDIR:-/tmp}/ordwell_user_screens/$f.png" "$docs/"
done
ORDWELL_SHOT_DIR="$docs" "$build/ordwell_control_tests" --gtest_filter='GeomShot.StripShowsThePercentageMidRun' > /dev/null
ORDWELL_DEMO_SHOT="$docs/platform_demo.png" "$build/ordwell_platform_tests" \
  --gtest_filter='Headless.TheDemoSceneDrawsEveryPrimitiveWithoutLeavingResourcesBehind' > /dev/null
# One float frame (a star field with two hot pixels, made by astropy) under
# the display limits minmax and zscale, side by side.
/usr/bin/python3 - <<'P'
import numpy as np
from astropy.io import fits
rng = np.random.default_rng(23)
y, x = np.mgrid[0:240, 0:320]
sky = rng.normal(1000, 25, y.shape)
for _ in range(60):
    cy, cx, peak, w = rng.uniform(0, 240), rng.uniform(0, 320), rng.uniform(200, 30000), rng.uniform(1, 3)
    sky += peak * np.exp(-((y - cy) ** 2 + (x - cx) ** 2) / (2 * w * w))
sky += 400 * np.exp(-((y - 150) ** 2 / 3000 + (x - 200) ** 2 / 9000))  # a faint galaxy
sky[40, 60] = sky[200, 250] = 65000
fits.PrimaryHDU(sky.astype(np.float32)).writeto("frame.fits", overwrite=True)
P
for mode in minmax zscale; do "$build/ordwell" convert frame.fits "$mode.pgm" --limits "$mode"; done
convert minmax.pgm zscale.pgm -bordercolor white -border 4 +append "$docs/limits.png"
echo "pictures written to $docs"
