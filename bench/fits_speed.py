#!/ usr / bin / env python3
"""Opening float32 FITS in-process: ordwell.read against astropy reading the
data and mapping its finite minimum..maximum onto 0-255 with numpy (what
ordwell's `auto` shows), alternated round by round so all see the same
machine load; prints each one's median and the ratio. ordwell is timed with
its threads (the default) and with ORDWELL_THREADS=1; the last column times
`--limits zscale`, which samples 1000 values before the same map.

    ORDWELL_BINARY_DIR=build /usr/bin/python3 bench/fits_speed.py [--rounds N]

The files (1024 x 1024 and 4096 x 4096 star fields: noisy sky, stars, a hot
pixel, astropy's own writing) are made in a temporary directory, and the
pixels of each are checked against numpy's before any timing.
"""
import os
import statistics
import sys
import tempfile
import time
import warnings

import numpy as np
from astropy.io import fits

BUILD = os.path.abspath(os.environ.get("ORDWELL_BINARY_DIR") or os.path.join(os.path.dirname(__file__), "..", "build"))
sys.path.insert(0, os.path.join(BUILD, "python"))
import ordwell  # noqa: E402


def frame(side):
    rng = np.random.default_rng(side)
    v = rng.normal(1000, 30, (side, side)).astype(np.float32)
    for cy, cx in rng.integers(0, side, (50, 2)):
        v[max(cy - 2, 0):cy + 3, max(cx - 2, 0):cx + 3] += rng.uniform(500, 20000)
    v[side // 3, side // 5] = 65000
    return v


def astropy_minmax(path):
    d = fits.getdata(path)
    lo, hi = np.nanmin(d), np.nanmax(d)
    q = np.floor((d - lo) * (255.0 / (hi - lo)) + 0.5)
    return np.clip(q, 0, 255).astype(np.uint8)


def timed(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t


def main(argv):
    rounds = int(argv[argv.index("--rounds") + 1]) if "--rounds" in argv else 41
    warnings.simplefilter("ignore")
    with tempfile.TemporaryDirectory() as d:
        rows = []
        for side in (1024, 4096):
            path = os.path.join(d, f"f{side}.fits")
            fits.PrimaryHDU(frame(side)).writeto(path)
            v = fits.getdata(path).astype(np.float64)
            lo, hi = v.min(), v.max()
            want = np.clip(np.floor((v - lo) * (255.0 / (hi - lo)) + 0.5), 0, 255).astype(np.uint8)
            if not np.array_equal(np.asarray(ordwell.read(path).pixels), want):
                sys.exit(f"{path}: ordwell's pixels differ from numpy's minmax map")
            n = max(5, rounds if side == 1024 else rounds // 4)
            times = [[], [], [], []]
            threads = os.environ.get("ORDWELL_THREADS")
            for _ in range(n + 2):
                os.environ.pop("ORDWELL_THREADS", None)
                if threads:
                    os.environ["ORDWELL_THREADS"] = threads
                times[0].append(timed(lambda: ordwell.read(path)))
                times[3].append(timed(lambda: ordwell.read(path, limits="zscale")))
                os.environ["ORDWELL_THREADS"] = "1"
                times[1].append(timed(lambda: ordwell.read(path)))
                times[2].append(timed(lambda: astropy_minmax(path)))
            if threads:
                os.environ["ORDWELL_THREADS"] = threads
            else:
                os.environ.pop("ORDWELL_THREADS", None)
            o, one, peer, z = (statistics.median(t[2:]) * 1000 for t in times)
            rows.append((f"{side} x {side} float32", o, one, peer, z))
        print(f"{'file':22} {'ordwell':>10} {'1 thread':>10} {'astropy':>10} {'ratio':>6} {'1-thr ratio':>11} "
              f"{'zscale':>10}")
        for name, o, one, peer, z in rows:
            print(f"{name:22} {o:8.2f}ms {one:8.2f}ms {peer:8.2f}ms {o / peer:6.2f} {one / peer:11.2f} {z:8.2f}ms")


if __name__ == "__main__":
    main(sys.argv[1:])
