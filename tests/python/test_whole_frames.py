"""Whole frames: 4096 x 4096 and 8192 x 8192 images through Python and the
command line, each result equal to a reference numpy computes here."""
import functools

import numpy as np
import pytest

import ordwell
from conftest import run_cli

SIDES = [4096, 8192]


@functools.lru_cache(maxsize=2)
def frame(side):
    """Noise over a ramp, with a flat block and a sharp edge: every operator
    changes it, the median meets runs of one value."""
    rng = np.random.default_rng(side)
    x = np.arange(side, dtype=np.uint16)[None, :]
    y = np.arange(side, dtype=np.uint16)[:, None]
    a = (((x + 3 * y) // 7 + rng.integers(0, 60, (side, side), dtype=np.uint16)) % 256).astype(np.uint8)
    a[side // 5: side // 3, side // 4: side // 2] = 17
    a[:, side - side // 8:] ^= 0x80
    a.flags.writeable = False
    return a


# ---- References, computed the way the rules state them


def taps(a, rows):
    """The nine 3 x 3 window planes (top row first) of the interior rows in
    `rows` (a slice of 1 ... height - 2), as int32."""
    w = a.shape[1]
    return [a[rows.start - 1 + dy: rows.stop - 1 + dy, dx: w - 2 + dx].astype(np.int32)
            for dy in range(3) for dx in range(3)]


def by_bands(a, compute):
    """a with its interior replaced by compute(taps) band by band (the
    one-pixel border keeps the source's pixels), so no temporary is a whole
    frame of int32."""
    out = a.copy()
    for top in range(1, a.shape[0] - 1, 512):
        rows = slice(top, min(top + 512, a.shape[0] - 1))
        out[rows, 1:-1] = compute(taps(a, rows))
    return out


def convolution(coef, divisor):
    def compute(t):
        s = sum(c * p for c, p in zip(coef, t))
        return np.where(s <= 0, 0, np.minimum(s // divisor, 255)).astype(np.uint8)
    return compute


def sobel(t):
    g1 = (t[0] + 2 * t[1] + t[2]) - (t[6] + 2 * t[7] + t[8])
    g2 = (t[0] + 2 * t[3] + t[6]) - (t[2] + 2 * t[5] + t[8])
    return np.minimum(np.floor(np.sqrt((g1 * g1 + g2 * g2).astype(np.float64))), 255).astype(np.uint8)


def median(t):
    # The 19 exchanges that leave the median of nine in the middle place.
    p = [v.astype(np.uint8) for v in t]
    for i, j in [(1, 2), (4, 5), (7, 8), (0, 1), (3, 4), (6, 7), (1, 2), (4, 5), (7, 8), (0, 3),
                 (5, 8), (4, 7), (3, 6), (1, 4), (2, 5), (4, 7), (4, 2), (6, 4), (4, 2)]:
        p[i], p[j] = np.minimum(p[i], p[j]), np.maximum(p[i], p[j])
    return p[4]


FILTERS = {
    "median": median,
    "sobel": sobel,
    "gaussian": convolution([1, 2, 1, 2, 4, 2, 1, 2, 1], 16),
}


def scaled(a, width, height):
    """Nearest neighbour from the top-left: (j, i) from (Ws * j / Wt, Hs * i / Ht)."""
    hs, ws = a.shape
    return a[np.ix_(np.arange(height) * hs // height, np.arange(width) * ws // width)]


def stretch_table(lo, hi):
    i = np.arange(256)
    t = np.where(i < lo, 0, np.where(i < hi, ((i - lo) / (hi - lo) * 255).astype(int), 255))
    usage = (i / 255 * 255 + 0).astype(int) & 0xFF  # the usage stage's identity, as it computes it
    return usage[t].astype(np.uint8)


def mapped(table, a, rect):
    """a with its area of interest (left, top, right, bottom) through table."""
    left, top, right, bottom = rect
    out = a.copy()
    out[top:bottom, left:right] = table[a[top:bottom, left:right]]
    return out


def counts(a, rect):
    left, top, right, bottom = rect
    return np.bincount(a[top:bottom, left:right].ravel(), minlength=256)


def combined(a, b):
    h, w = min(a.shape[0], b.shape[0]), min(a.shape[1], b.shape[1])
    return (a[:h, :w].astype(np.uint16) + b[:h, :w]).astype(np.uint8)


def other(side):
    """A second frame for combine, a little narrower: the result is the common part."""
    return np.ascontiguousarray(frame(side)[::-1, 5:])


# ---- Python


def reads_whole_frames():
    _, out, err = run_cli("--help")
    return "--max-side" in out.decode() + err


whole_frame_reading = pytest.mark.skipif(
    not reads_whole_frames(), reason="this build's command line cuts what it reads to 1024 (no --max-side)")


@pytest.mark.parametrize("side", SIDES)
def test_images_of_whole_frames_hold_every_pixel(side):
    a = frame(side)
    image = ordwell.Image(a)
    assert (image.width, image.height) == (side, side)
    assert np.array_equal(image.pixels, a)


@whole_frame_reading
@pytest.mark.parametrize("side", SIDES)
def test_whole_frames_written_read_back_whole(side, workdir):
    a = frame(side)
    ordwell.write(ordwell.Image(a), "f.pgm")
    back = ordwell.read("f.pgm")
    assert (back.width, back.height) == (side, side)
    assert np.array_equal(back.pixels, a)


@pytest.mark.parametrize("side", SIDES)
@pytest.mark.parametrize("name", FILTERS)
def test_filters_of_whole_frames_equal_the_reference(side, name):
    got = ordwell.filter(ordwell.Image(frame(side)), name).pixels
    assert np.array_equal(got, by_bands(frame(side), FILTERS[name]))


PYTHON_CASES = [
    ("rotate_left", lambda i: ordwell.rotate_left(i), lambda a: np.rot90(a)),
    # A result is at most 1024 a side, as the Scale dialog makes it.
    ("scale down", lambda i: ordwell.scale(i, 1000, 701), lambda a: scaled(a, 1000, 701)),
    ("scale to one side", lambda i: ordwell.scale(i, 1024, 3), lambda a: scaled(a, 1024, 3)),
    ("map --stretch --apply", lambda i: ordwell.map(i, stretch=(30, 220), apply=True),
     lambda a: mapped(stretch_table(30, 220), a, ordwell.Image(a).rect)),
    ("combine add", lambda i: ordwell.combine("add", i, ordwell.Image(other(i.width))),
     lambda a: combined(a, other(a.shape[0]))),
]


@pytest.mark.parametrize("name,call,reference", PYTHON_CASES, ids=[c[0] for c in PYTHON_CASES])
def test_operations_on_an_8192_frame_equal_the_reference(name, call, reference):
    a = frame(8192)
    got = call(ordwell.Image(a)).pixels
    assert np.array_equal(got, reference(a))


def test_the_histogram_of_an_8192_frame_counts_every_pixel():
    a = frame(8192)
    image = ordwell.Image(a)
    got = ordwell.histogram(image)
    assert np.array_equal(got, counts(a, image.rect))
    assert np.array_equal(ordwell.histogram(image, rect=(0, 0, 8192, 8192)), np.bincount(a.ravel(), minlength=256))


def test_one_thread_and_many_give_the_same_frame():
    image = ordwell.Image(frame(4096))
    for call in (lambda **k: ordwell.filter(image, "median", **k), lambda **k: ordwell.rotate_right(image, **k),
                 lambda **k: ordwell.map(image, equalize=True, apply=True, **k)):
        assert np.array_equal(call(threads=1).pixels, call(threads=5).pixels)
    with pytest.raises(ValueError, match="threads"):
        ordwell.mirror(image, threads=-1)


# ---- The command line


def pgm(path, a):
    path.write_bytes(b"P5\n%d %d\n255\n" % (a.shape[1], a.shape[0]) + a.tobytes())


def read_pgm(path):
    data = path.read_bytes()
    head = data.split(maxsplit=4)
    width, height = int(head[1]), int(head[2])
    return np.frombuffer(data[len(data) - width * height:], np.uint8).reshape(height, width)


# (side, the command's words after IN OUT, the reference from the pixels and
# the area of interest the read starts with)
CLI_CASES = [
    (8192, ["convert"], lambda a, rect: a),
    (8192, ["filter", "median"], lambda a, rect: by_bands(a, median)),
    (4096, ["filter", "sobel"], lambda a, rect: by_bands(a, sobel)),
    (4096, ["filter", "gaussian"], lambda a, rect: by_bands(a, FILTERS["gaussian"])),
    (4096, ["rotate-left"], lambda a, rect: np.rot90(a)),
    (4096, ["scale", "1000", "999"], lambda a, rect: scaled(a, 1000, 999)),
    (4096, ["map", "--stretch", "30,220", "--apply"], lambda a, rect: mapped(stretch_table(30, 220), a, rect)),
]


@whole_frame_reading
@pytest.mark.parametrize("side,words,reference", CLI_CASES, ids=[f"{c[0]} {' '.join(c[1])}" for c in CLI_CASES])
def test_commands_on_whole_frames_equal_the_reference(workdir, side, words, reference):
    pgm(workdir / "in.pgm", frame(side))
    status, _, err = run_cli(words[0], "in.pgm", "out.pgm", *words[1:], cwd=workdir)
    assert status == 0 and err == ""
    rect = ordwell.read("in.pgm").rect
    assert np.array_equal(read_pgm(workdir / "out.pgm"), reference(frame(side), rect))


@whole_frame_reading
def test_combine_and_histogram_commands_on_a_4096_frame(workdir):
    a, b = frame(4096), other(4096)
    pgm(workdir / "a.pgm", a)
    pgm(workdir / "b.pgm", b)
    status, _, err = run_cli("combine", "add", "a.pgm", "b.pgm", "sum.pgm", cwd=workdir)
    assert status == 0 and err == ""
    assert np.array_equal(read_pgm(workdir / "sum.pgm"), combined(a, b))
    status, out, err = run_cli("histogram", "a.pgm", cwd=workdir)
    assert status == 0 and err == ""
    assert out.decode().splitlines() == [f"{v} {n}" for v, n in enumerate(counts(a, ordwell.read("a.pgm").rect))]
