#!/usr/bin/env bash
# The desktop on an X server of its own through the SDL back end, driven only
# by X input: keys through XTEST (xdotool), the window manager's close message,
# another client destroying the window.
#   xvfb_input.sh ORDWELL SOURCE_DIR CASE
# CASE is one of
#   open_save  File > Open by Alt+F and its letter, a name typed into the
#              picker; File > Save as under a new name, Yes to create it;
#              File > Exit, Yes
#   german     the same once the layout has become German (setxkbmap de, on
#              the keyboard XTEST keys come from, while the desktop runs), the
#              names "grün.pcx" and "müde@.pcx" typed on its keys (AltGr+Q for
#              "@"); keypad + zooms once; the caption shows the name and the
#              zoom as a headless run of the same keys does
#   wm_close   the window manager's close while the About box is open (the box
#              stays), then answered No (the desktop stays), then Yes; nothing
#              on standard error
#   destroyed  `xdotool windowclose`: exit status 0 and one line saying why
#   destroyed_wm    the same with a window manager (openbox) running
#   wm_close_wm     the close of wm_close given by the window manager's own
#                   key (Alt+F4 to openbox)
#   smaller_wm      the window made smaller than the screen under openbox
#                   (which keeps a window's own smallest size): it takes the
#                   size, and the screen is shown whole, scaled down
#   display_lost    the X server ends under the desktop: status 1 and one
#                   line saying why
#   start_warning   a colour file named at start: its warning comes after
#                   the About box, Enter answers the box and a click the
#                   warning; the image is open and the mouse works (File >
#                   Save as by clicks saves it)
#   scale_fit  --scale 2 on a 1280x1024 screen: scale 1, wholly on the screen,
#              one line on standard error
#   resize     the window resized from outside: the screen shown centred at
#              the factor that fits the new size
#   escape_process  a median Process started by the convolution dialog's
#              button, the image window clicked, Escape: the run stops though
#              the dialog has lost the focus (the clicks and the key reach
#              the desktop together while it is stopped, as a run of a few
#              milliseconds is too quick for keys sent one after another);
#              the image saved by Save As is the one read
#   escape_render   Render at one-pixel cells (over half a second), Escape
#              meanwhile, then the Settings dialog: the window keeps its blank
#              client area under the dialog, as a headless run that never
#              drew shows it (the dialog says the keys have all been taken)
# The desktop is in step with the keys once its About box shows: that box is
# waited for by comparing the window's pixels with a headless run's screenshot.
# Exits 77 (skipped) with the reason when a tool is missing.
set -uo pipefail
ordwell=$(realpath "$1") src=$(realpath "$2") case=$3
skip() { echo "skipped: $*"; exit 77; }
[ -e "$(dirname "$ordwell")/libordwell_sdl.so" ] || skip "no SDL back end built"
[ -x /usr/bin/Xvfb ] || skip "Xvfb is missing"
[ -x /usr/bin/xdotool ] || skip "xdotool is missing"
/usr/bin/python3 -c 'import Xlib, PIL' 2>/dev/null || skip "python3-xlib or python3-pil is missing"
if [ "$case" = german ]; then [ -x /usr/bin/setxkbmap ] || skip "setxkbmap is missing"; fi
case $case in *_wm) [ -x /usr/bin/openbox ] || skip "openbox is missing" ;; esac
# The tools found above, whatever else is on PATH.
xdotool() { /usr/bin/xdotool "$@"; }
setxkbmap() { /usr/bin/setxkbmap "$@"; }

work=$(mktemp -d)
pid='' xpid='' wmpid=''
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp "$src/oxl.ini" "$work/"
cd "$work"
xwin() { /usr/bin/python3 "$src/tests/scripts/xwin.py" "$@"; }
fail() {
  echo "FAIL ($case): $*"
  [ -s err.txt ] && sed 's/^/  stderr: /' err.txt
  # ORDWELL_XVFB_SHOTS=DIR keeps the screen as it was, to look at.
  if [ -n "${ORDWELL_XVFB_SHOTS:-}" ] && [ -n "${DISPLAY:-}" ] && command -v xwd convert >/dev/null; then
    xwd -root -silent | convert xwd:- "$ORDWELL_XVFB_SHOTS/$case.png" && echo "  screen: $ORDWELL_XVFB_SHOTS/$case.png"
  fi
  exit 1
}

# An image of our own writer: a 320 x 120 ramp.
ramp() {
  /usr/bin/python3 -c "
import sys
w, h = 320, 120
sys.stdout.buffer.write(b'P5 %d %d 255\n' % (w, h) + bytes(x * 255 // (w - 1) for y in range(h) for x in range(w)))" > ramp.pgm
  "$ordwell" convert ramp.pgm "$1" > /dev/null || fail "no fixture $1"
  rm ramp.pgm
}

# A noise picture of 1024 x 1024: the median changes almost every pixel.
noise() {
  /usr/bin/python3 -c "
import random, sys
r = random.Random(1)
sys.stdout.buffer.write(b'P5 1024 1024 255\n' + bytes(r.getrandbits(8) for _ in range(1024 * 1024)))" > noise.pgm
  "$ordwell" convert noise.pgm "$1" > /dev/null || fail "no fixture $1"
}

# The centre of the window listed first with that class and caption in a headless listing.
centre() {   # LISTING CLASS CAPTION
  rect "$@" | { read -r x y w h && echo "$((x + w / 2)) $((y + h / 2))"; }
}

# The rectangle (X Y W H) of the window listed first with that class and caption.
rect() {   # LISTING CLASS CAPTION
  grep -m1 "^window $2 \"$3\"" "$1" | sed -E 's/.* ([0-9]+),([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/'
}

# A server on a free display number.
start_x() {   # WxH
  /usr/bin/Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3> display.txt 2> xvfb.log &
  xpid=$!
  for _ in $(seq 200); do [ -s display.txt ] && break; sleep 0.05; done
  [ -s display.txt ] || fail "Xvfb did not start: $(cat xvfb.log)"
  export DISPLAY=:$(head -1 display.txt)
}

# A window manager on that server, once it has taken the root window.
start_wm() {
  HOME=$work /usr/bin/openbox > wm.log 2>&1 &
  wmpid=$!
  for _ in $(seq 200); do
    /usr/bin/python3 -c "
from Xlib import display
d = display.Display()
raise SystemExit(0 if d.screen().root.get_full_property(d.intern_atom('_NET_SUPPORTING_WM_CHECK'), 0) else 1)" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "openbox did not start: $(cat wm.log)"
}

# The headless start of the same session: the About box's place and picture.
reference() {
  printf 'screenshot ref.png\nwindows\nquit\n' > ref.script
  "$ordwell" --headless --script ref.script > ref.txt 2>&1 || fail "headless run: $(cat ref.txt)"
  about=$(grep -m1 '^window BorDlg' ref.txt | sed -E 's/.* ([0-9]+),([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/')
  [ -n "$about" ] || fail "no About box in the headless run"
  rm ref.script
}

start_desktop() {   # options...
  # Under the sanitizers, no leak check at the end: SDL's libraries (D-Bus,
  # Xlib, Mesa) keep what they allocated, and the headless runs check ours.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$ordwell" "$@" > out.txt 2> err.txt &
  pid=$!
  win=$(timeout 20 /usr/bin/xdotool search --sync --onlyvisible --name '^Ordwell$' | head -1)
  [ -n "$win" ] || fail "no window"
  # A window manager takes its keys (Alt+F4) only once its start is over,
  # which ends with managing the windows already there: wait until it has
  # framed this one (_NET_FRAME_EXTENTS), or a loaded machine hands the
  # window manager's keys to the desktop.
  if [ -n "$wmpid" ]; then
    for _ in $(seq 200); do
      /usr/bin/python3 -c "
from Xlib import display
d = display.Display()
w = d.create_resource_object('window', $win)
raise SystemExit(0 if w.get_full_property(d.intern_atom('_NET_FRAME_EXTENTS'), 0) else 1)" 2>/dev/null && break
      sleep 0.05
    done
  fi
  xdotool windowfocus --sync "$win"
}

# The About box on the screen at window offset DX DY (scale 1).
about_shown() {   # [DX DY]
  read -r ax ay aw ah <<< "$about"
  xwin match "$win" ref.png "$ax" "$ay" "$aw" "$ah" 20 "${1:-0}" "${2:-0}" || fail "no About box"
}

ends_within() {   # SECONDS: waits for the desktop's end; its status in $rc
  local i state
  for ((i = 0; i < $1 * 50; i++)); do
    state=$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ] && break
    sleep 0.02
  done
  [ -z "$state" ] || [ "$state" = Z ] || fail "still running after $1 s"
  wait "$pid"
  rc=$?
  pid=''
}

wait_file() {   # NAME
  for _ in $(seq 1200); do [ -s "$1" ] && return 0; sleep 0.05; done
  fail "no file $1"
}

# Types a file name on the keys of a German layout: "ü" and AltGr+Q ("@") by
# their key codes, keys that type "[" and nothing on a US layout; the other
# characters of the names are on the same keys in both.
type_name() {   # NAME
  local i c
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    case $c in
      ü) xwin press "$win" 34 ;;
      @) xwin press "$win" 108 24 ;;
      .) xdotool key period ;;
      *) xdotool key "$c" ;;
    esac
  done
}

# Open IN through the picker, save it as OUT, exit: keys only.
open_save() {   # IN OUT
  xdotool key Return alt+f o Home shift+End
  type_name "$1"
  xdotool key Return alt+f a Home shift+End
  type_name "$2"
  xdotool key Return y   # Yes, create the file
  wait_file "$2"
  "$ordwell" convert "$1" in.pgm > /dev/null && "$ordwell" convert "$2" out.pgm > /dev/null ||
    fail "the saved file does not read"
  cmp -s in.pgm out.pgm || fail "$2 differs from $1"
}

case $case in
open_save)
  start_x 1024x768
  ramp ramp.pcx
  reference
  start_desktop --scale 1
  about_shown
  open_save ramp.pcx copy.pcx
  xdotool key alt+f x y
  ends_within 60
  [ $rc -eq 0 ] || fail "exit status $rc"
  ;;
german)
  start_x 1024x768
  ramp grün.pcx
  reference
  # The same keys headless, for the caption that shows the saved name.
  mkdir headless && cp oxl.ini grün.pcx headless/
  printf '%s\n' 'key Enter' 'key Alt+F' 'key o' 'key Home' 'key Shift+End' 'type grün.pcx' 'key Enter' \
    'key Alt+F' 'key a' 'key Home' 'key Shift+End' 'type müde@.pcx' 'key Enter' 'key y' 'key Plus' \
    'screenshot shown.png' 'windows' 'quit' > headless/keys.script
  (cd headless && "$ordwell" --headless --script keys.script > keys.txt 2>&1) || fail "headless run failed"
  image=$(grep -m1 '^window ImageChild' headless/keys.txt | sed -E 's/.* ([0-9]+),([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/')
  [ -n "$image" ] || fail "no image window headless: $(cat headless/keys.txt)"
  read -r ix iy iw _ <<< "$image"
  start_desktop --scale 1
  about_shown
  # The layout of the keyboard XTEST keys come from.
  device=$(xwin xtest-keyboard) || fail "no XTEST keyboard"
  setxkbmap -device "$device" -layout de -option lv3:ralt_switch || fail "setxkbmap de failed"
  open_save grün.pcx müde@.pcx
  xdotool key KP_Add   # one zoom step, though a text event follows the key
  xwin match "$win" headless/shown.png "$ix" "$iy" "$iw" 20 20 || fail "the caption differs from the headless run's"
  xdotool key alt+f x y
  ends_within 60
  [ $rc -eq 0 ] || fail "exit status $rc"
  ;;
wm_close)
  start_x 1024x768
  reference
  start_desktop --scale 1
  about_shown
  xwin close "$win"
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "ended while the About box was open"
  about_shown
  xdotool key Return
  xwin close "$win"
  xdotool key n
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "ended although No was answered"
  xwin close "$win"
  xdotool key y
  ends_within 60
  [ $rc -eq 0 ] || fail "exit status $rc"
  [ ! -s err.txt ] || fail "standard error is not empty"
  ;;
destroyed | destroyed_wm)
  start_x 1024x768
  [ "$case" = destroyed_wm ] && start_wm
  reference
  start_desktop --scale 1
  about_shown
  xdotool windowclose "$win"
  ends_within 60
  [ $rc -eq 0 ] || fail "exit status $rc"
  [ "$(wc -l < err.txt)" -eq 1 ] && grep -q 'closed from outside' err.txt || fail "standard error is not one line saying why"
  ;;
wm_close_wm)
  start_x 1024x768
  start_wm
  reference
  start_desktop --scale 1
  about_shown
  xdotool key alt+F4
  sleep 1.5
  kill -0 "$pid" 2>/dev/null || fail "ended while the About box was open"
  about_shown
  xdotool key Return
  xdotool key alt+F4
  sleep 1.5
  xdotool key n
  sleep 1.5
  kill -0 "$pid" 2>/dev/null || fail "ended although No was answered"
  xdotool key alt+F4
  sleep 1.5
  xdotool key y
  ends_within 60
  [ $rc -eq 0 ] || fail "exit status $rc"
  [ ! -s err.txt ] || fail "standard error is not empty"
  ;;
smaller_wm)
  start_x 1280x1024
  start_wm
  reference
  start_desktop --scale 1
  about_shown
  xdotool windowsize --sync "$win" 640 480
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 480 ] || fail "window ${WIDTH}x$HEIGHT, not 640x480"
  # The About box's top left corner, scaled by 640 / 1024 = 0.625: darker
  # than the desktop's gray there means something of it is drawn.
  read -r ax ay _ _ <<< "$about"
  /usr/bin/python3 -c "
import sys
from Xlib import X, display
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1], 0))
x, y = int(int(sys.argv[2]) * 0.625) + 4, int(int(sys.argv[3]) * 0.625) + 4
p = w.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
raise SystemExit(0 if p[2] < 100 and p[1] < 100 else 1)" "$win" "$ax" "$ay" || fail "the screen is not shown scaled down"
  ;;
display_lost)
  start_x 1024x768
  reference
  start_desktop --scale 1
  about_shown
  kill "$xpid"
  xpid=''
  ends_within 60
  [ $rc -eq 1 ] || fail "exit status $rc"
  [ "$(wc -l < err.txt)" -eq 1 ] && grep -q 'connection to the display was lost' err.txt ||
    fail "standard error is not one line saying why"
  ;;
start_warning)
  start_x 1024x768
  # A true-colour picture: reading it says "Colours reduced to 256".
  /usr/bin/python3 -c "
import sys
w, h = 64, 48
sys.stdout.buffer.write(b'P6 %d %d 255\n' % (w, h) + bytes(v for y in range(h) for x in range(w) for v in (x * 4, y * 5, (x * y) % 256)))" > photo.ppm
  reference
  start_desktop --scale 1 photo.ppm
  about_shown
  xdotool key Return
  # The warning's OK button, once the About box has gone (its caption is
  # the same blue).
  read -r ax _ aw _ <<< "$about"
  for _ in $(seq 100); do
    at=$(xwin box-button "$win" 20) || fail "no warning box: $at"
    read -r bx by <<< "$at"
    [ "$bx" -gt $((ax + aw)) ] && break
    sleep 0.05
  done
  [ "$bx" -gt $((ax + aw)) ] || fail "the warning box did not show"
  xdotool mousemove --window "$win" "$bx" "$by" click 1
  sleep 0.5
  # File > Save as... by clicks (the menu bar's File, then its fourth item).
  xdotool mousemove --window "$win" 12 31 click 1
  sleep 0.3
  xdotool mousemove --window "$win" 40 101 click 1
  sleep 0.3
  xdotool key Home shift+End
  type_name saved.pgm
  xdotool key Return y
  wait_file saved.pgm
  "$ordwell" info saved.pgm | grep -q 'Width: 64' || fail "the saved file is not the picture"
  ;;
scale_fit)
  start_x 1280x1024
  reference
  start_desktop --scale 2
  about_shown
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq 768 ] || fail "window ${WIDTH}x$HEIGHT, not at scale 1"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
    fail "window at $X,$Y is not wholly on the 1280x1024 screen"
  [ "$(wc -l < err.txt)" -eq 1 ] && grep -q -- '--scale 2 does not fit' err.txt || fail "not one line about the scale"
  ;;
resize)
  start_x 2200x1700
  reference
  start_desktop
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" -eq 2048 ] && [ "$HEIGHT" -eq 1536 ] || fail "window ${WIDTH}x$HEIGHT, not at scale 2"
  xdotool windowsize --sync "$win" 1100 800
  about_shown 38 16   # (1100 - 1024) / 2, (800 - 768) / 2
  ;;
escape_process)
  start_x 1024x768
  noise noise.pcx
  reference
  printf '%s\n' 'key Enter' 'key Alt+T' 'key c' 'windows' 'quit' > tool.script
  "$ordwell" --headless --script tool.script noise.pcx > tool.txt 2>&1 || fail "headless run: $(cat tool.txt)"
  median=$(centre tool.txt BorRadio Median) process=$(centre tool.txt button Process)
  image=$(centre tool.txt ImageChild "noise - 50%") dialog=$(rect tool.txt BorDlg Convolution)
  shown=$(rect tool.txt ImageChild "noise - 50%")
  [ -n "$median" ] && [ -n "$process" ] && [ -n "$image" ] && [ -n "$dialog" ] ||
    fail "no convolution dialog headless: $(cat tool.txt)"
  # The image opened, the dialog as it opens and with Median chosen, to wait
  # for on the X screen (keys sent before the image is open would open the
  # dialog under it).
  printf '%s\n' 'key Enter' 'screenshot start.png' 'key Alt+T' 'key c' 'screenshot open.png' "click $median" \
    'screenshot median.png' 'quit' > shots.script
  "$ordwell" --headless --script shots.script noise.pcx > shots.txt 2>&1 || fail "headless run: $(cat shots.txt)"
  start_desktop --scale 1 noise.pcx
  about_shown
  xdotool key Return
  # shellcheck disable=SC2086
  xwin match "$win" start.png $shown 30 || fail "the image did not open"
  xdotool key alt+t c
  # shellcheck disable=SC2086
  xwin match "$win" open.png $dialog 30 || fail "no convolution dialog"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $median click 1
  # shellcheck disable=SC2086
  xwin match "$win" median.png $dialog 30 || fail "Median not chosen"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $process
  sleep 0.2
  kill -STOP "$pid"
  # shellcheck disable=SC2086
  xdotool click 1 mousemove --window "$win" $image click 1 key Escape
  kill -CONT "$pid"
  xdotool key alt+f a Home shift+End
  type_name kept.pcx
  xdotool key Return y
  wait_file kept.pcx
  "$ordwell" convert noise.pcx read.pgm > /dev/null && "$ordwell" convert kept.pcx kept.pgm > /dev/null ||
    fail "the saved file does not read"
  cmp -s read.pgm kept.pgm || fail "the image was filtered: Escape did not stop the run"
  ;;
escape_render)
  start_x 1024x768
  noise noise.pcx
  reference
  # Tools > Render (the last item), its Settings: "1 Pixel", OK.
  printf '%s\n' 'key Enter' 'key Alt+T' 'key Up' 'key Enter' 'key Alt+O' 'key s' 'windows' 'quit' > tool.script
  "$ordwell" --headless --script tool.script noise.pcx > tool.txt 2>&1 || fail "headless run: $(cat tool.txt)"
  one=$(centre tool.txt BorRadio "1 Pixel") ok=$(centre tool.txt BorBtn OK) popup=$(rect tool.txt RenderPopup Render)
  shown=$(rect tool.txt ImageChild "noise - 50%")
  [ -n "$one" ] && [ -n "$ok" ] && [ -n "$popup" ] || fail "no render settings headless: $(cat tool.txt)"
  # Each step as the X screen must show it, the last with the window never
  # drawn and its Settings dialog open again.
  printf '%s\n' 'key Enter' 'screenshot start.png' 'key Alt+T' 'key Up' 'key Enter' 'screenshot popup.png' \
    'key Alt+O' 'key s' \
    'screenshot settings.png' "click $one" "click $ok" 'screenshot ready.png' 'key Alt+O' 'key s' \
    'screenshot blank.png' 'quit' > shots.script
  "$ordwell" --headless --script shots.script noise.pcx > shots.txt 2>&1 || fail "headless run: $(cat shots.txt)"
  start_desktop --scale 1 noise.pcx
  about_shown
  xdotool key Return
  # shellcheck disable=SC2086
  xwin match "$win" start.png $shown 30 || fail "the image did not open"
  xdotool key alt+t Up Return
  # shellcheck disable=SC2086
  xwin match "$win" popup.png $popup 30 || fail "no render window"
  xdotool key alt+o s
  # shellcheck disable=SC2086
  xwin match "$win" settings.png $popup 30 || fail "no settings dialog"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $one click 1 mousemove --window "$win" $ok click 1
  # shellcheck disable=SC2086
  xwin match "$win" ready.png $popup 30 || fail "the settings dialog did not close"
  xdotool key alt+o r
  sleep 0.15
  xdotool key Escape alt+o s
  # shellcheck disable=SC2086
  xwin match "$win" blank.png $popup 30 || fail "the rendering was drawn: Escape did not stop it"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "SDL under Xvfb, $case: passed"
