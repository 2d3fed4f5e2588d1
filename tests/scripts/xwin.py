"""What the X tests do to the desktop's window that xdotool does not:
    xwin.py xtest-keyboard
        prints the id of the input device that XTEST keys come from, whose
        layout is the one they are read with (setxkbmap -device ID).
    xwin.py close WINDOW
        asks the window to close as a window manager does (WM_DELETE_WINDOW).
    xwin.py press WINDOW KEYCODE...
        presses the keys of those codes together (the first held while the
        next go down) and lets them go: the keys of the layout as they are,
        where xdotool would find a key by its symbol.
    xwin.py box-button WINDOW SECONDS
        waits until a message box shows in the window (the only active,
        dark blue caption: the desktop's own is inactive under it) and
        prints the window position of the middle of its default button, the
        first thick black frame below the caption; exit 1 when none shows.
    xwin.py match WINDOW REF.png X Y W H SECONDS [DX DY]
        waits until the window shows the rectangle of REF.png (a headless
        screenshot of the same session) at scale 1, DX DY from its corner;
        exit 1 when it does not within SECONDS, with the last picture in
        mismatch.png.
"""
import sys
import time

from Xlib import X, display, protocol


def close(d, w):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=0)
    d.sync()
    return 0


def press(d, codes):
    from Xlib.ext import xtest
    for code in codes:
        xtest.fake_input(d, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
    return 0


def box_button(w, seconds):
    from PIL import Image, ImageChops
    deadline = time.monotonic() + seconds
    while True:
        try:
            g = w.get_geometry()
            raw = w.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
            im = Image.frombytes("RGB", (g.width, g.height), raw, "raw", "BGRX")
            r, gr, b = im.split()
            caption = ImageChops.multiply(ImageChops.multiply(r.point(lambda v: 255 if v == 0 else 0),
                                                              gr.point(lambda v: 255 if v == 0 else 0)),
                                          b.point(lambda v: 255 if v == 128 else 0)).getbbox()
            if caption:
                px = im.load()
                cx = (caption[0] + caption[2]) // 2
                black = {y for y in range(caption[3], g.height) if px[cx, y] == (0, 0, 0)}
                frame = sorted(y for y in black if y + 1 in black)   # a two-pixel frame's rows
                if frame:
                    bottom = next((y for y in frame if y > frame[0] + 4), None)
                    if bottom is not None:
                        print(cx, (frame[0] + bottom + 1) // 2)
                        return 0
        except Exception:   # not mapped yet
            pass
        if time.monotonic() > deadline:
            print(f"no message box within {seconds}s")
            return 1
        time.sleep(0.05)


def match(d, w, ref, x, y, width, height, seconds, dx, dy):
    from PIL import Image
    want = Image.open(ref).convert("RGB").crop((x, y, x + width, y + height))
    deadline = time.monotonic() + seconds
    got = None
    while True:
        try:
            raw = w.get_image(x + dx, y + dy, width, height, X.ZPixmap, 0xFFFFFFFF).data
            got = Image.frombytes("RGB", (width, height), raw, "raw", "BGRX")
            if got.tobytes() == want.tobytes():
                return 0
        except Exception:   # not mapped yet
            pass
        if time.monotonic() > deadline:
            if got is not None:
                got.save("mismatch.png")
            print(f"the window did not show {ref} at {x},{y},{width},{height} within {seconds}s")
            return 1
        time.sleep(0.02)


def main():
    d = display.Display()
    command = sys.argv[1]
    if command == "xtest-keyboard":
        from Xlib.ext import xinput
        for device in d.xinput_query_device(xinput.AllDevices).devices:
            if device.name.endswith("XTEST keyboard"):
                print(device.deviceid)
                return 0
        return 1
    w = d.create_resource_object("window", int(sys.argv[2], 0))
    if command == "close":
        return close(d, w)
    if command == "press":
        return press(d, [int(v) for v in sys.argv[3:]])
    if command == "box-button":
        return box_button(w, float(sys.argv[3]))
    if command == "match":
        x, y, width, height = (int(v) for v in sys.argv[4:8])
        dx, dy = (int(v) for v in (sys.argv[9:11] or [0, 0]))
        return match(d, w, sys.argv[3], x, y, width, height, float(sys.argv[8]), dx, dy)
    print("unknown command", command)
    return 2


if __name__ == "__main__":
    sys.exit(main())
