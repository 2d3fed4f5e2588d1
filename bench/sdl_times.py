"""The desktop's start and end through the SDL back end, timed on an X server
of its own (Xvfb):
    /usr/bin/python3 bench/sdl_times.py build/ordwell [RUNS]
first frame  from starting the process to the window showing the start
             screen (the About box as a headless run draws it);
window       from starting the process to the window being mapped;
exit         from the window's destruction to the process's end, after
             File > Exit answered Yes by key; "after a beep" the same once the
             sound device has been opened (a close while the About box is
             open beeps); "destroyed" after another client destroyed the window.
Prints the median and the largest of RUNS runs (default 10). Measured, not
asserted: figures depend on the machine.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image
from Xlib import X, XK, display, protocol
from Xlib.ext import xtest


def start_server(size):
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size + "x24", "-nolisten", "tcp"],
                              pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = os.read(r, 16).decode().strip()
    os.close(r)
    return server, ":" + number


def find_window(d, name):
    for child in d.screen().root.query_tree().children:
        try:
            if child.get_wm_name() == name and child.get_attributes().map_state == X.IsViewable:
                return child
        except Exception:
            pass
    return None


def key(d, name):
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    d.sync()


def close(d, w):
    event = protocol.event.ClientMessage(window=w, client_type=d.intern_atom("WM_PROTOCOLS"),
                                         data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=0)
    d.sync()


class Run:
    def __init__(self, d, ordwell, about, reference):
        self.d = d
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen([ordwell, "--scale", "1"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.w = None
        while self.w is None:
            self.w = find_window(d, "Ordwell")
            if self.w is None:
                time.sleep(0.001)
        self.mapped = time.monotonic() - self.t0
        x, y, width, height = about
        want = reference.crop((x, y, x + width, y + height)).tobytes()
        while True:
            try:
                raw = self.w.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
                if Image.frombytes("RGB", (width, height), raw, "raw", "BGRX").tobytes() == want:
                    break
            except Exception:   # a window SDL replaced while starting
                self.w = find_window(d, "Ordwell") or self.w
            time.sleep(0.001)
        self.first_frame = time.monotonic() - self.t0
        self.w.change_attributes(event_mask=X.StructureNotifyMask)
        self.w.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()

    def ended(self):
        """Seconds from the window's destruction to the process's end."""
        gone = None
        while gone is None:
            while self.d.pending_events():
                if self.d.next_event().type == X.DestroyNotify:
                    gone = time.monotonic()
            if gone is None:
                time.sleep(0.0005)
        self.proc.wait(timeout=30)
        end = time.monotonic()
        noise = self.proc.stderr.read().decode()
        return end - gone, noise


def main():
    ordwell = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    work = tempfile.mkdtemp()
    os.chdir(work)
    shutil.copy(os.path.join(source, "oxl.ini"), work)
    with open("ref.script", "w") as f:
        f.write("screenshot ref.png\nwindows\nquit\n")
    listing = subprocess.run([ordwell, "--headless", "--script", "ref.script"], capture_output=True, text=True).stdout
    about = tuple(int(v) for v in re.search(r"^window BorDlg .* (\d+),(\d+),(\d+),(\d+)", listing, re.M).groups())
    reference = Image.open("ref.png").convert("RGB")
    server, name = start_server("1280x1024")
    os.environ["DISPLAY"] = name
    for attempt in range(50):
        try:
            d = display.Display(name)
            break
        except Exception:
            time.sleep(0.1)
    figures = {k: [] for k in ("window", "first frame", "exit", "exit after a beep", "exit, destroyed")}
    try:
        for _ in range(runs):
            r = Run(d, ordwell, about, reference)
            figures["window"].append(r.mapped)
            figures["first frame"].append(r.first_frame)
            key(d, "Return")             # the About box
            close(d, r.w)
            key(d, "y")
            took, noise = r.ended()
            figures["exit"].append(took)

            r = Run(d, ordwell, about, reference)
            close(d, r.w)                # the About box is open: a beep
            key(d, "Return")
            close(d, r.w)
            key(d, "y")
            took, noise2 = r.ended()
            figures["exit after a beep"].append(took)

            r = Run(d, ordwell, about, reference)
            r.w.destroy()
            d.sync()
            took, _ = r.ended()
            figures["exit, destroyed"].append(took)
            if noise or noise2:
                print("standard error:", (noise + noise2).strip())
    finally:
        d.close()
        server.terminate()
        server.wait()
        shutil.rmtree(work)
    for k, v in figures.items():
        print(f"{k:18} median {statistics.median(v) * 1000:7.1f} ms   largest {max(v) * 1000:7.1f} ms   ({runs} runs)")


if __name__ == "__main__":
    main()
