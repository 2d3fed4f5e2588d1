#!/usr/bin/env python3
"""Opening 8-bit gray TIFF in-process: ordwell.read against Pillow's
Image.open + load on the same files, alternated round by round so all see
the same machine load; prints each one's median and the ratio. Pillow is
timed twice: opened by path it maps an uncompressed file and touches no page
of it (no pixel is read), so the ratio is taken against Pillow opening an
open file, which reads the pixels as ordwell does.

    ORDWELL_BINARY_DIR=build /usr/bin/python3 bench/tiff_speed.py [--rounds N]

The files (1024 x 1024 and 4096 x 4096, a photograph-like gray picture,
uncompressed and LZW, strips as Pillow writes them) are made in a
temporary directory.
"""
import os
import statistics
import sys
import tempfile
import time

import numpy as np
from PIL import Image

BUILD = os.path.abspath(os.environ.get("ORDWELL_BINARY_DIR") or os.path.join(os.path.dirname(__file__), "..", "build"))
sys.path.insert(0, os.path.join(BUILD, "python"))
import ordwell  # noqa: E402


from peers import gray_picture as picture  # noqa: E402  (the same frames as the peers' bench)


def main(argv):
    rounds = int(argv[argv.index("--rounds") + 1]) if "--rounds" in argv else 41
    with tempfile.TemporaryDirectory() as d:
        rows = []
        for side in (1024, 4096):
            a = picture(side)
            for compression in (None, "tiff_lzw"):
                path = os.path.join(d, f"g{side}{'-' + compression if compression else ''}.tif")
                Image.fromarray(a, "L").save(path, compression=compression)
                if not np.array_equal(np.asarray(ordwell.read(path).pixels), a):
                    sys.exit(f"{path}: ordwell's pixels differ from the picture written")
                n = max(5, rounds if side == 1024 else rounds // 4)
                times = [[], [], []]
                for _ in range(n + 2):
                    t0 = time.perf_counter()
                    ordwell.read(path)
                    t1 = time.perf_counter()
                    with open(path, "rb") as f:
                        im = Image.open(f)
                        im.load()
                    t2 = time.perf_counter()
                    im = Image.open(path)
                    im.load()
                    t3 = time.perf_counter()
                    for k, t in enumerate((t1 - t0, t2 - t1, t3 - t2)):
                        times[k].append(t)
                o, p, mapped = (statistics.median(t[2:]) * 1000 for t in times)
                rows.append((f"{side} x {side} {compression or 'uncompressed'}", o, p, mapped))
        print(f"{'file':28} {'ordwell':>10} {'Pillow':>10} {'ratio':>6} {'Pillow by path':>15}")
        for name, o, p, mapped in rows:
            print(f"{name:28} {o:8.2f}ms {p:8.2f}ms {o / p:6.2f} {mapped:13.2f}ms")


if __name__ == "__main__":
    main(sys.argv[1:])
