#!/usr/bin/env python3
"""Ordwell against the libraries a lab already has, in one run: opening gray
TIFF (1024 x 1024 and 4096 x 4096, uncompressed and LZW), float32 FITS and
an RGB photograph PNG, and `combine add`, each next to Pillow, astropy,
OpenCV, numpy and GraphicsMagick doing the same work. Run by hand, never by
the tests:

    ORDWELL_BINARY_DIR=build /usr/bin/python3 bench/peers.py [--rounds N] [--cli] [--cli-runs N]
                                                            [--only tiff,fits,photo,combine]

In process (the default part): Ordwell through its Python package, each
peer through its own; in every round each contender of a row runs once, in
an order that turns by one from round to round, so all see the same load;
the first two rounds are dropped and the medians printed, with Ordwell's
time over the fastest peer's. GraphicsMagick has no Python binding: its row
is `gm benchmark` (the operation repeated inside one gm process, its own
timer), one short benchmark a round.

`--cli` adds whole processes (start, read, work, write), alternated the
same way: `ordwell convert` / `ordwell combine` against `gm`, ImageMagick's
`convert` and netpbm. Outputs go to a memory file system where there is one,
where the sync Ordwell's save makes costs nothing, as the others make none.

Every fixture is made by the script in a temporary directory: the pictures
are numpy's (see `gray_picture`, `photo`), written by Pillow (TIFF, PNG) and
astropy (FITS). The photograph is synthetic (no photograph ships with
Debian's packages at a known path): smooth fields of brightness and hue
under noise of its own in each channel, about 590,000 distinct colours in a
million pixels, as a camera's picture has.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

BUILD = os.path.abspath(os.environ.get("ORDWELL_BINARY_DIR") or os.path.join(os.path.dirname(__file__), "..", "build"))
sys.path.insert(0, os.path.join(BUILD, "python"))
import ordwell  # noqa: E402

from PIL import Image, ImageChops  # noqa: E402

try:
    import cv2
except ImportError:   # the row runs without it
    cv2 = None
try:
    from astropy.io import fits
except ImportError:
    fits = None

GM = shutil.which("gm", path="/usr/bin")
MAGICK = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else None   # /usr/local/bin/convert is not ImageMagick
ORDWELL_CLI = os.path.join(BUILD, "ordwell")
ONLY = set()   # --only: the kinds of rows to run (tiff, fits, photo, combine); empty: all


def wanted(kind):
    return not ONLY or kind in ONLY


# ---- Fixtures

def gray_picture(side):
    """A photograph-like gray frame: broad shading and a fine grain."""
    y, x = np.mgrid[0:side, 0:side]
    shade = 128 + 90 * np.sin(x / 97.0) * np.cos(y / 131.0)
    noise = np.random.default_rng(1).integers(-2, 3, (side, side))
    return np.clip(shade + noise, 0, 255).astype(np.uint8)


def float_frame(side):
    """A sky frame: background, a few stars, read noise, as float32."""
    rng = np.random.default_rng(2)
    y, x = np.mgrid[0:side, 0:side].astype(np.float32)
    sky = 1000 + 0.02 * x + rng.normal(0, 8, (side, side)).astype(np.float32)
    for cx, cy, peak in rng.uniform(0, side, (40, 3)) * [1, 1, 30]:
        sky += peak * 100 * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / 6.0).astype(np.float32)
    return sky.astype(np.float32)


def photo(side):
    """A synthetic camera picture: smooth fields of brightness and hue, noise per channel."""
    rng = np.random.default_rng(3)
    y, x = np.mgrid[0:side, 0:side]
    u, v = x / side, y / side
    light = 120 + 90 * np.sin(5 * u + 3 * v * v) * np.cos(2 * v - u) + 25 * np.sin(37 * u * v)
    warm = 40 * np.sin(3 * u + 1) + 20 * np.cos(11 * v)
    green = 30 * np.cos(4 * v - 2 * u)
    rgb = np.stack([light + warm, light + green - warm / 3, light - warm - green / 2], axis=-1)
    rgb += rng.normal(0, 3, rgb.shape)
    return np.clip(np.rint(rgb), 0, 255).astype(np.uint8)


def make_fixtures(d):
    files = {}
    for side in (1024, 4096):
        a = gray_picture(side)
        for compression in (None, "tiff_lzw"):
            path = os.path.join(d, f"gray{side}{'-lzw' if compression else ''}.tif")
            Image.fromarray(a, "L").save(path, compression=compression)
            if not np.array_equal(np.asarray(ordwell.read(path).pixels), a):
                sys.exit(f"{path}: Ordwell's pixels differ from the picture written")
            files[("tif", side, compression)] = path
    if fits is not None:
        for side in (1024, 4096):
            path = os.path.join(d, f"sky{side}.fits")
            fits.PrimaryHDU(float_frame(side)).writeto(path)
            files[("fits", side)] = path
    path = os.path.join(d, "photo.png")
    Image.fromarray(photo(1024), "RGB").save(path)
    files["photo"] = path
    for side in (1024, 4096):
        rng = np.random.default_rng(side)
        for name in "ab":
            p = os.path.join(d, f"{name}{side}.pgm")
            Image.fromarray(rng.integers(0, 256, (side, side), dtype=np.uint8), "L").save(p)
            files[(name, side)] = p
    return files


# ---- The same work, one function a contender

def read_ordwell(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")   # "Colours reduced to 256", "... samples reduced"
        return ordwell.read(path)


def pillow_read(path):
    # An open file: by path, Pillow maps an uncompressed TIFF and reads none
    # of its pixels until they are used.
    with open(path, "rb") as f:
        im = Image.open(f)
        im.load()
    return im


def cv2_read(path):
    return cv2.imread(path, cv2.IMREAD_UNCHANGED)


def astropy_minmax(path):
    # The frame, then its finite values mapped min..max onto 0-255, NaN to 0.
    data = fits.getdata(path)
    lo, hi = np.nanmin(data), np.nanmax(data)
    q = np.floor((data - lo) * np.float32(255 / (hi - lo)) + np.float32(0.5))
    np.nan_to_num(q, copy=False, nan=0)
    return q.astype(np.uint8)


def pillow_quantize(path):
    with open(path, "rb") as f:
        im = Image.open(f)
        im.load()
    return im.quantize(256, method=Image.Quantize.LIBIMAGEQUANT, dither=Image.Dither.NONE)


def gm_benchmark(args, iterations):
    """Seconds an operation takes inside one gm process, by gm's own timer."""
    def run():
        r = subprocess.run([GM, "benchmark", "-iterations", str(iterations), *args],
                           capture_output=True, text=True, check=True)
        words = (r.stdout + r.stderr).split()
        return float(words[words.index("total") - 1].rstrip("s")) / iterations
    return run


# ---- Timing

def timed_rounds(contenders, rounds, warm=2):
    """contenders: [(name, callable returning seconds or None)]. Each callable
    either times itself (returns seconds) or returns None and is timed here."""
    times = {name: [] for name, _ in contenders}
    for i in range(rounds + warm):
        k = i % len(contenders)
        for name, run in contenders[k:] + contenders[:k]:
            t0 = time.perf_counter()
            own = run()
            t = time.perf_counter() - t0
            if i >= warm:
                times[name].append(own if isinstance(own, float) else t)
    return {name: statistics.median(t) * 1000 for name, t in times.items()}


def untimed(f, *args):
    def run():
        f(*args)
    return run


def in_process(files, rounds):
    rows = []   # (row name, what the same work is, {contender: ms})

    for side in (1024, 4096) if wanted("tiff") else ():
        n = rounds if side == 1024 else max(5, rounds // 4)
        for compression in (None, "tiff_lzw"):
            path = files[("tif", side, compression)]
            c = [("Ordwell", untimed(read_ordwell, path)), ("Pillow", untimed(pillow_read, path))]
            if cv2 is not None:
                c.append(("OpenCV", untimed(cv2_read, path)))
            rows.append((f"gray TIFF {side}^2 {'LZW' if compression else 'uncompressed'}",
                         "read the file into an 8-bit frame", timed_rounds(c, n)))

    if fits is not None and wanted("fits"):
        for side in (1024, 4096):
            path = files[("fits", side)]
            n = rounds if side == 1024 else max(5, rounds // 4)
            c = [("Ordwell", untimed(read_ordwell, path)), ("astropy+numpy", untimed(astropy_minmax, path))]
            rows.append((f"float32 FITS {side}^2", "read, map finite min..max onto 0-255 (NaN 0)", timed_rounds(c, n)))

    if wanted("photo"):
        path = files["photo"]
        c = [("Ordwell", untimed(read_ordwell, path)), ("Pillow", untimed(pillow_quantize, path))]
        if GM:
            # gm's own command for it, which dithers: with +dither its tree takes
            # seconds on a picture of this many colours.
            c.append(("GraphicsMagick", gm_benchmark(["convert", path, "-colors", "256", "null:"], 3)))
        rows.append(("RGB photo PNG 1024^2", "decode, reduce to 256 colours (Pillow: libimagequant, no dither)",
                     timed_rounds(c, max(5, rounds // 2))))
        # The decoding alone, so the quantization's share can be told apart.
        c = [("Pillow", untimed(pillow_read, path))]
        if cv2 is not None:
            c.append(("OpenCV", untimed(cv2_read, path)))
        if GM:
            c.append(("GraphicsMagick", gm_benchmark(["convert", path, "null:"], 3)))
        rows.append(("  (decode only)", "decode the PNG to RGB (no Ordwell call does only this)", timed_rounds(c, max(5, rounds // 2))))

    for side in (1024, 4096) if wanted("combine") else ():
        x = np.asarray(Image.open(files[("a", side)]))
        y = np.asarray(Image.open(files[("b", side)]))
        a, b = ordwell.Image(x), ordwell.Image(y)
        if not np.array_equal(np.asarray(ordwell.combine("add", a, b).pixels), x + y):
            sys.exit("combine add differs from numpy's wrapping add")
        pa, pb = Image.fromarray(x), Image.fromarray(y)
        n = rounds * 4 if side == 1024 else rounds
        def one_thread(a=a, b=b):
            ordwell.combine("add", a, b, threads=1)
        c = [("Ordwell", untimed(ordwell.combine, "add", a, b)),
             ("Ordwell 1 thread", one_thread),
             ("numpy", untimed(np.add, x, y)),
             ("Pillow", untimed(ImageChops.add_modulo, pa, pb))]
        rows.append((f"combine add {side}^2", "a + b modulo 256 into a new frame", timed_rounds(c, n)))
    return rows


def cli(files, runs):
    out_dir = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    rows = []

    def procs(commands):
        contenders = []
        for name, cmd, stdout in commands:
            def run(cmd=cmd, stdout=stdout):
                with open(stdout, "wb") if stdout else open(os.devnull, "wb") as sink:
                    r = subprocess.run(cmd, stdout=sink, stderr=subprocess.DEVNULL)
                if r.returncode != 0:
                    sys.exit(f"failed ({r.returncode}): {' '.join(cmd)}")
            contenders.append((name, run))
        return timed_rounds(contenders, runs)

    o = lambda name: os.path.join(out_dir, name)   # noqa: E731
    for key, path in files.items():
        if key[0] != "tif" or not wanted("tiff"):
            continue
        c = [("Ordwell", [ORDWELL_CLI, "convert", path, o("o.pgm")], None),
             ("tifftopnm", ["/usr/bin/tifftopnm", path], o("n.pgm"))]
        if GM:
            c.append(("GraphicsMagick", [GM, "convert", path, o("g.pgm")], None))
        if MAGICK:
            c.append(("ImageMagick", [MAGICK, path, o("m.pgm")], None))
        rows.append((f"gray TIFF {key[1]}^2 {'LZW' if key[2] else 'uncompressed'} to PGM", "read, write a PGM", procs(c)))
    if ("fits", 1024) in files and wanted("fits"):
        path = files[("fits", 1024)]
        c = [("Ordwell", [ORDWELL_CLI, "convert", path, o("o.pgm")], None),
             ("fitstopnm", ["/usr/bin/fitstopnm", path], o("n.pgm"))]
        if GM:
            c.append(("GraphicsMagick", [GM, "convert", path, o("g.pgm")], None))
        rows.append(("float32 FITS 1024^2 to PGM", "read, map to the output's range, write", procs(c)))
    if wanted("photo"):
        c = [("Ordwell", [ORDWELL_CLI, "convert", files["photo"], o("o.png")], None)]
        if GM:
            c.append(("GraphicsMagick", [GM, "convert", files["photo"], "-colors", "256", o("g.png")], None))
        if MAGICK:
            c.append(("ImageMagick", [MAGICK, files["photo"], "-colors", "256", o("m.png")], None))
        rows.append(("RGB photo PNG to 256-colour PNG", "decode, quantize (the peers dither), write a palette PNG",
                     procs(c)))
    if wanted("combine"):
        a, b = files[("a", 1024)], files[("b", 1024)]
        c = [("Ordwell", [ORDWELL_CLI, "combine", "add", a, b, o("o.pgm")], None)]
        if GM:
            c.append(("GraphicsMagick", [GM, "composite", "-compose", "add", b, a, o("g.pgm")], None))
        if MAGICK:
            c.append(("ImageMagick", [MAGICK, a, b, "-compose", "ModulusAdd", "-composite", o("m.pgm")], None))
        rows.append(("combine add 1024^2", "read two PGMs, add modulo 256 (16-bit for the peers), write", procs(c)))
    shutil.rmtree(out_dir, ignore_errors=True)
    return rows


def print_table(title, rows):
    print(f"\n{title}")
    names = []
    for _, _, t in rows:
        names += [n for n in t if n not in names]
    head = f"{'':34}" + "".join(f"{n:>17}" for n in names) + f"{'ratio':>8}  same work"
    print(head)
    for row, work, t in rows:
        peers = {n: v for n, v in t.items() if not n.startswith("Ordwell")}
        ours = t.get("Ordwell")
        ratio = f"{ours / min(peers.values()):8.2f}" if ours is not None and peers else f"{'':8}"
        cells = "".join((f"{t[n]:14.3f} ms" if t[n] < 10 else f"{t[n]:14.1f} ms") if n in t else f"{'':17}"
                        for n in names)
        print(f"{row:34}{cells}{ratio}  {work}")
    print("ratio: Ordwell's median over the fastest peer's (below 1: Ordwell is faster)")


def main(argv):
    rounds = int(argv[argv.index("--rounds") + 1]) if "--rounds" in argv else 21
    cli_runs = int(argv[argv.index("--cli-runs") + 1]) if "--cli-runs" in argv else 15
    if "--only" in argv:
        ONLY.update(argv[argv.index("--only") + 1].split(","))
    with tempfile.TemporaryDirectory() as d:
        files = make_fixtures(d)
        print_table(f"In process, medians of {rounds} rounds (4096^2 rows a quarter as many)", in_process(files, rounds))
        if "--cli" in argv:
            print_table(f"Whole processes, medians of {cli_runs} rounds", cli(files, cli_runs))


if __name__ == "__main__":
    main(sys.argv[1:])
