"""Every operation from Python gives the command line's output byte for byte."""
import warnings

import numpy as np
import pytest

import ordwell
from ordwell import batch
from conftest import palette_image, pattern, run_cli


@pytest.fixture
def inputs(workdir):
    ordwell.write(ordwell.Image(pattern(67, 45, 1)), workdir / "gray.pgm")
    ordwell.write(palette_image(60, 52, 2), workdir / "color.pcx")
    ordwell.write(ordwell.Image(pattern(50, 70, 3)), workdir / "other.png")
    (workdir / "warm.lut").write_text("".join(f"{i} {i // 2} {255 - i}\n" for i in range(256)))
    return workdir


# (command line words with IN and OUT, the same from Python); IN is read by
# both sides, OUT's extension picks the writer.
IMAGE_CASES = [
    (["mirror", "gray.pgm", "o.png"], lambda i: ordwell.mirror(i)),
    (["flip", "color.pcx", "o.pcx"], lambda i: ordwell.flip(i)),
    (["rotate-left", "gray.pgm", "o.pgm"], lambda i: ordwell.rotate_left(i)),
    (["rotate-right", "color.pcx", "o.ppm"], lambda i: ordwell.rotate_right(i)),
    (["scale", "gray.pgm", "o.pgm", "100", "31"], lambda i: ordwell.scale(i, 100, 31)),
    (["scale", "color.pcx", "o.png", "90", "0", "--keep-aspect"], lambda i: ordwell.scale(i, 90, 0, keep_aspect=True)),
    (["reduce", "gray.pgm", "o.mtx", "1"], lambda i: ordwell.reduce(i, 1)),
    (["reduce", "color.pcx", "o.pcx", "3"], lambda i: ordwell.reduce(i, 3)),
    (["filter", "gray.pgm", "o.pgm", "median"], lambda i: ordwell.filter(i, "median")),
    (["filter", "color.pcx", "o.pcx", "sobel"], lambda i: ordwell.filter(i, "sobel")),
    (["filter", "gray.pgm", "o.png", "prewitt"], lambda i: ordwell.filter(i, "prewitt")),
    (["filter", "gray.pgm", "o.pgm", " High  Pass 3 ", "--rect", "0,4,40,45"],
     lambda i: ordwell.filter(i, " High  Pass 3 ", rect=(0, 4, 40, 45))),
    (["filter", "color.pcx", "o.png", "kernel=1,2,1,2,4,2,1,2,1/16"],
     lambda i: ordwell.filter(i, "kernel=1,2,1,2,4,2,1,2,1/16")),
    (["filter", "gray.pgm", "o.pgm", "kernel=0,-1,0,-1,5,-1,0,-1,0/0", "--rect", "10,10,11,30"],
     lambda i: ordwell.filter(i, "kernel=0,-1,0,-1,5,-1,0,-1,0/0", rect=(10, 10, 11, 30))),
    (["map", "gray.pgm", "o.pgm", "--stretch", "20,200"], lambda i: ordwell.map(i, stretch=(20, 200))),
    (["map", "color.pcx", "o.pcx", "--equalize", "--apply"], lambda i: ordwell.map(i, equalize=True, apply=True)),
    (["map", "gray.pgm", "o.png", "--gamma", "0.35", "--invert"], lambda i: ordwell.map(i, gamma=0.35, invert=True)),
    (["map", "gray.pgm", "o.pgm", "--usage", "10,240", "--gamma", "0.8", "--apply"],
     lambda i: ordwell.map(i, usage=(10, 240), gamma=0.8, apply=True)),
    (["map", "color.pcx", "o.png", "--lut", "warm.lut", "--stretch", "5,99"],
     lambda i: ordwell.map(i, lut="warm.lut", stretch=(5, 99))),
    (["map", "gray.pgm", "o.png", "--lut", "warm.lut", "--apply"], lambda i: ordwell.map(i, lut="warm.lut", apply=True)),
    (["render", "color.pcx", "o.png", "--cell", "5"], lambda i: ordwell.render(i, cell=5)),
    (["render", "gray.pgm", "o.png"], lambda i: ordwell.render(i)),
]


@pytest.mark.parametrize("words,call", IMAGE_CASES, ids=[" ".join(c[0]) for c in IMAGE_CASES])
def test_image_operations_write_the_command_lines_bytes(inputs, words, call):
    status, _, err = run_cli(*words, cwd=inputs)
    assert status == 0, err
    source, out = words[1], words[2]
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        ordwell.write(call(ordwell.read(source)), "py_" + out)
    assert (inputs / ("py_" + out)).read_bytes() == (inputs / out).read_bytes()
    # The same words as the command line's ("ordwell: CAPTION: TEXT"), each an OrdwellWarning.
    assert [str(w.message).split(": ", 1)[1] for w in said] == \
        [line.split(": ", 2)[2].replace(out, "py_" + out) for line in err.splitlines()]


COMBINE_CASES = ["add", "sub", "min", "max", "and", "or", "xor"]
NUMPY_RULES = {"add": np.add, "sub": np.subtract, "min": np.minimum, "max": np.maximum,
               "and": np.bitwise_and, "or": np.bitwise_or, "xor": np.bitwise_xor}


@pytest.mark.parametrize("op", COMBINE_CASES)
def test_combine_is_numpys_rule_on_the_common_part(op):
    # uint8 arithmetic wraps as combine does. Widths short of a vector step,
    # each side of one and of two, odd sizes on both sides, frames of equal
    # widths whose rows have no tails (combined as one run) beside one whose
    # rows do, and frames large enough to be split across threads.
    rng = np.random.default_rng(COMBINE_CASES.index(op))
    for (ha, wa), (hb, wb) in [((1, 1), (1, 1)), ((3, 15), (3, 17)), ((5, 33), (4, 31)), ((7, 63), (9, 65)),
                               ((11, 97), (13, 129)), ((257, 1023), (255, 1025)), ((2901, 2917), (2899, 2915)),
                               ((3, 32), (5, 32)), ((9, 128), (9, 132)), ((2912, 2912), (2913, 2912))]:
        a = rng.integers(0, 256, (ha, wa), dtype=np.uint8)
        b = rng.integers(0, 256, (hb, wb), dtype=np.uint8)
        h, w = min(ha, hb), min(wa, wb)
        want = NUMPY_RULES[op](a[:h, :w], b[:h, :w])
        for threads in (0, 1):
            got = ordwell.combine(op, ordwell.Image(a), b, threads=threads)
            assert np.array_equal(np.asarray(got.pixels), want), (op, a.shape, b.shape, threads)


@pytest.mark.parametrize("op", COMBINE_CASES)
def test_combine_matches_the_command_line(inputs, op):
    assert run_cli("combine", op.upper(), "gray.pgm", "other.png", "o.pgm", cwd=inputs)[0] == 0
    ordwell.write(ordwell.combine(op.upper(), "gray.pgm", ordwell.read("other.png")), "py.pgm")
    assert (inputs / "py.pgm").read_bytes() == (inputs / "o.pgm").read_bytes()


TEXT_CASES = [
    (["histogram", "gray.pgm"], lambda i: batch._histogram_text(ordwell.histogram(i))),
    (["histogram", "color.pcx", "--rect", "3,2,40,30", "--smooth"],
     lambda i: batch._histogram_text(ordwell.histogram(i, rect=(3, 2, 40, 30), smooth=True))),
    (["profile", "gray.pgm", "3,4", "60,10"], lambda i: batch._profile_text(ordwell.profile(i, (3, 4), (60, 10)))),
    (["profile", "color.pcx", "5,2", "9,80"], lambda i: batch._profile_text(ordwell.profile(i, (5, 2), (9, 80)))),
    (["profile", "gray.pgm", "0,44", "66,44"], lambda i: batch._profile_text(ordwell.profile(i, (0, 44), (66, 44)))),
]


@pytest.mark.parametrize("words,call", TEXT_CASES, ids=[" ".join(c[0]) for c in TEXT_CASES])
def test_text_operations_print_the_command_lines_lines(inputs, words, call):
    status, out, err = run_cli(*words, cwd=inputs)
    assert status == 0, err
    assert call(ordwell.read(words[1])).encode() == out


def test_histogram_over_a_rect_leaves_the_images_own_rect(inputs):
    image = ordwell.read("gray.pgm")
    before = image.rect
    counts = ordwell.histogram(image, rect=(0, 0, 10, 10))
    assert image.rect == before and counts.sum() == 100
    filtered = ordwell.filter(image, "median", rect=(4, 4, 20, 20))
    assert filtered.rect == (4, 4, 20, 20) and image.rect == before


def test_map_leaves_its_source_as_it_was(inputs):
    image = ordwell.read("gray.pgm")
    pixels, lut = image.pixels.copy(), image.lut.copy()
    ordwell.map(image, invert=True, apply=True)
    assert (image.pixels == pixels).all() and (image.lut == lut).all()


def test_operations_take_paths_and_release_their_results(inputs):
    image = ordwell.read("gray.pgm")
    assert (ordwell.mirror("gray.pgm").pixels == image.pixels[:, ::-1]).all()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        for _ in range(70000):   # more than the kernel has handles: each result must give its own back
            ordwell.flip(image)


def test_operation_failures_raise_what_they_always_raised(workdir):
    """A failure is ordwell.Error with the command line's caption and text; a bad argument is ValueError."""
    image = ordwell.Image(pattern(40, 12, 5))
    missing = workdir / "none.lut"
    with pytest.raises(ordwell.Error) as raised:
        ordwell.map(image, lut=missing, apply=True)
    assert (raised.value.caption, raised.value.text) == ("Error", f"cannot open LUT file {missing}")
    assert isinstance(raised.value, FileNotFoundError) and raised.value.filename == missing
    # The rule as the command line gives it, naming the keyword.
    for bad, text in [(dict(gamma=1.5), "gamma must be a number from 0.2 to 1.0"),
                      (dict(stretch=(9, 9)), "stretch must be LO,HI with 0 <= LO < HI <= 255")]:
        with pytest.raises(ValueError, match="^" + text.replace(".", r"\.")):
            ordwell.map(image, **bad)
