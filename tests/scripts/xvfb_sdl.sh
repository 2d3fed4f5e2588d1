#!/usr/bin/env bash
# The desktop on a real X display through the SDL back end:
#   xvfb_sdl.sh ORDWELL SHOTCHECK SOURCE_DIR
# Starts the desktop under Xvfb with a PCX named on the command line, answers
# the About box (the file opens then), takes a screenshot from the X server,
# and checks it against a headless run of the same start at pixels of the
# image window, its caption and the status bar.
# Exits 77 (skipped) when Xvfb, xwd, ImageMagick or the SDL module is missing.
set -uo pipefail
ordwell=$1 shotcheck=$2 src=$3
for tool in xvfb-run xwd xdotool; do
  command -v $tool >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
# ImageMagick reads the X server's dump, found by its full path: another
# "convert" may come first on PATH.
im=/usr/bin/convert
"$im" -version 2>/dev/null | grep -q ImageMagick || { echo "skipped: ImageMagick's $im is missing"; exit 77; }
[ -e "$(dirname "$ordwell")/libordwell_sdl.so" ] || { echo "skipped: no SDL back end built"; exit 77; }
work=$(mktemp -d)
cleanup() { [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cp "$src/oxl.ini" "$work/"
cd "$work"
/usr/bin/python3 -c "open('ramp.pgm','wb').write(b'P5 480 360 255\n'+bytes(round(255*y/359) for y in range(360) for x in range(480)))" &&
  "$ordwell" convert ramp.pgm ramp.pcx || exit 1

# The reference: the same start headless, then the window listing.
printf 'key Enter\nscreenshot headless.png\nwindows\nquit\n' > ref.script
"$ordwell" --headless --script ref.script ramp.pcx > ref.txt 2>&1 || { cat ref.txt; exit 1; }

cat > x.sh <<EOS
"$ordwell" --scale 1 ramp.pcx > sdl.txt 2>&1 &
echo \$! > pid
for i in \$(seq 1 100); do
  sleep 0.1
  if xwd -root -silent > root.xwd 2>/dev/null && "$im" xwd:root.xwd x.png 2>/dev/null; then
    # Wait until the desktop has painted its status bar (not the X root's black).
    if "$shotcheck" x.png 5 740 000000 >/dev/null 2>&1; then continue; fi
    # The About box is up: Enter answers it, and the named file opens.
    sleep 0.5; xdotool key Return
    sleep 0.5; xwd -root -silent > root.xwd && "$im" xwd:root.xwd x.png; break
  fi
done
kill -KILL \$(cat pid) 2>/dev/null   # SDL turns SIGTERM into a close request, which asks first
wait
EOS
xvfb-run -a -s "-screen 0 1024x768x24" bash x.sh
[ -s x.png ] || { echo "no screenshot from the X server"; cat sdl.txt; exit 1; }

# Pixels to compare: from the window listing, a row through the image
# window's client area, its caption bar, and the status bar's panels.
img=$(grep -m1 '^window ImageChild' ref.txt) || { echo "no image window"; cat ref.txt; exit 1; }
read -r x y w h <<< "$(echo "$img" | sed -E 's/.* ([0-9]+),([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/')"
st=$(grep -m1 '^window StatusPopup' ref.txt)
read -r sx sy sw sh <<< "$(echo "$st" | sed -E 's/.* ([0-9]+),([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/')"
points=()
for px in $((x + w - 10)) $((x + w - 25)) $((x + w - 40)); do   # the image window's right side
  points+=("$px $((y + h - 5))" "$px $((y + h - 100))" "$px $((y + 8))")
done
for px in 3 100 300 420 600; do points+=("$((sx + px)) $((sy + 10))"); done
args=()
for p in "${points[@]}"; do
  read -r px py <<< "$p"
  rgb=$("$im" headless.png -format "%[hex:p{$px,$py}]" info: | cut -c1-6)
  args+=("$px" "$py" "$rgb")
done
"$shotcheck" x.png "${args[@]}" || { echo "the X server's screen differs from the headless run"; exit 1; }
echo "SDL under Xvfb: ${#points[@]} pixels match the headless run"
