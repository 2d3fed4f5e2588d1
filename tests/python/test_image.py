"""The Image record from Python: views, round trips through every writer,
and the kernel's messages as errors and warnings."""
import pickle
import warnings

import numpy as np
import pytest

import ordwell
from conftest import palette_image, pattern, run_cli


def test_pixels_and_tables_are_views_of_the_kernels_image(workdir):
    image = ordwell.Image(pattern(13, 7, 4))   # 13 columns: rows padded to 16 bytes
    view = image.pixels
    assert view.shape == (7, 13) and view.dtype == np.uint8 and view.strides == (-16, 1)
    view[2, 3] = 201
    image.lut[201] = (1, 2, 3)
    ordwell.write(image, "v.png")
    back = ordwell.read("v.png")
    assert back.pixels[2, 3] == 201 and tuple(back.lut[201]) == (1, 2, 3)
    del image
    assert view[2, 3] == 201   # the view keeps its image alive


def test_fields_set_from_python_reach_the_writers(workdir):
    image = palette_image(40, 30, 5)
    image.rect = (1, 2, 30, 20)
    image.text = "night 3"
    image.gamma = 0.7
    copy = pickle.loads(pickle.dumps(image))
    for field in ("rect", "text", "gamma", "color", "name", "width", "height"):
        assert getattr(copy, field) == getattr(image, field)
    assert (copy.pixels == image.pixels).all() and (copy.lut == image.lut).all()
    assert (copy.palette == image.palette).all()


# Each writer and what its file keeps: the shown picture (lut[pixels]) when
# the format has a colour table, else the pixel values. A format without a
# reader in this build is skipped.
WRITERS = [(".png", True), (".pcx", True), (".pgm", False), (".ppm", True), (".mtx", False)]


@pytest.mark.parametrize("ext,keeps_lut", WRITERS, ids=[w[0] for w in WRITERS])
def test_read_then_write_round_trips(workdir, ext, keeps_lut):
    size = (480, 512) if ext == ".mtx" else (45, 67)
    first = palette_image(size[1], size[0], 6)
    ordwell.write(first, "a" + ext)
    try:
        image = ordwell.read("a" + ext)
    except ordwell.Error as error:
        pytest.skip(f"no reader for {ext} here ({error})")
    ordwell.write(image, "b" + ext)
    again = ordwell.read("b" + ext)
    if keeps_lut:
        assert (again.lut[again.pixels] == first.lut[first.pixels]).all()
    else:
        assert (again.pixels == first.pixels).all()
    assert again.width == first.width and again.height == first.height


def cli_messages(err):
    return [line for line in err.splitlines() if line.startswith("ordwell: ")]


def cli_texts(err):
    """The texts of the command line's "ordwell: CAPTION: TEXT" lines."""
    return [line.split(": ", 2)[2] for line in cli_messages(err)]


def python_texts(told, raised=None):
    """The texts of Python's warnings and error, each checked to carry Python's one caption of its kind."""
    assert all(w.message.caption == "Warning" for w in told)
    assert raised is None or raised.value.caption == "Error"
    return [w.message.text for w in told] + ([raised.value.text] if raised else [])


# Inputs that fail, on the command line and from Python: the error is the
# command line's last message.
FAILURES = [
    ("missing.pgm", None),
    ("damaged.pcx", b"\x0a\x05\x01\x08" + b"\xff" * 20),
    ("notes.xyz", b"hello"),
    ("short.png", b"\x89PNG\r\n\x1a\n\x00\x00"),
]


@pytest.mark.parametrize("name,content", FAILURES, ids=[f[0] for f in FAILURES])
def test_failures_raise_the_kernels_message(workdir, name, content):
    if content is not None:
        (workdir / name).write_bytes(content)
    status, _, err = run_cli("convert", name, "o.pgm", cwd=workdir)
    assert status == 1
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        with pytest.raises(ordwell.Error) as raised:
            ordwell.read(name)
    assert python_texts(told, raised) == cli_texts(err)


def test_warnings_arrive_as_python_warnings(workdir):
    wide = ordwell.Image(pattern(1000, 8, 7))
    ordwell.write(wide, "w.pgm")
    data = (workdir / "w.pgm").read_bytes().replace(b"1000 8", b"1100 8", 1) + bytes(800)
    (workdir / "wide.pgm").write_bytes(data)
    # Cut as the desktop cuts (whole frames are read unless told).
    status, _, err = run_cli("convert", "wide.pgm", "o.pgm", "--max-side", "1024", cwd=workdir)
    assert status == 0 and cli_messages(err)
    with pytest.warns(ordwell.OrdwellWarning) as told:
        image = ordwell.read("wide.pgm", max_side=1024)
    assert python_texts(told) == cli_texts(err)
    assert image.width == 1024


def test_whole_frames_and_the_desktops_cut(workdir):
    frame = pattern(4100, 3000, 11)
    ordwell.write(ordwell.Image(frame), "big.pgm")
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # a whole frame reads without a word
        whole = ordwell.read("big.pgm")
    assert (whole.width, whole.height) == (4100, 3000)
    assert np.array_equal(whole.pixels, frame)
    # max_side cuts as the desktop does, with the command line's warnings and bytes.
    status, _, err = run_cli("convert", "big.pgm", "cli.pgm", "--max-side", "1024", cwd=workdir)
    assert status == 0
    with pytest.warns(ordwell.OrdwellWarning) as told:
        cut = ordwell.read("big.pgm", max_side=1024)
    assert cli_messages(err) == [
        "ordwell: KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated",
        "ordwell: KERNEL ERROR (FBIO): Height exceeds 1024 pixels, image will be truncated"]
    assert [str(w.message) for w in told] == [
        "Warning: Width exceeds 1024 pixels, image will be truncated",
        "Warning: Height exceeds 1024 pixels, image will be truncated"]
    assert np.array_equal(cut.pixels, frame[:1024, :1024])
    ordwell.write(cut, "py.pgm")
    assert (workdir / "py.pgm").read_bytes() == (workdir / "cli.pgm").read_bytes()
    assert ordwell.Image(np.zeros((32767, 2), np.uint8)).height == 32767
    with pytest.raises(ValueError, match="1 to 32767"):
        ordwell.Image(np.zeros((32768, 2), np.uint8))
    with pytest.raises(ValueError, match="bad value for max_side: 0"):
        ordwell.read("big.pgm", max_side=0)
    with pytest.raises(TypeError, match="max_side, not max-side"):
        ordwell.read("big.pgm", **{"max-side": 3})


def test_a_fits_with_nuls_in_a_card_is_a_damaged_file(workdir):
    fixture = "/work/shared/fixtures/fits-nul-znaxis.fts"
    try:
        data = open(fixture, "rb").read()
    except OSError:
        pytest.skip(f"{fixture} is not on this machine")
    (workdir / "nul.fts").write_bytes(data)
    status, _, err = run_cli("info", "nul.fts", cwd=workdir)
    assert status == 1
    with pytest.raises(ordwell.Error) as raised:
        ordwell.read("nul.fts")
    assert raised.value.caption == "Error" and raised.value.text.startswith("Damaged FITS file")
    assert cli_messages(err) == [f"ordwell: ERROR: {raised.value.text}"]


def test_failures_of_the_operations_themselves(workdir):
    ordwell.write(ordwell.Image(pattern(20, 10, 8)), "g.pgm")
    # (A profile that starts outside the image is a bad argument: test_conventions.py.)
    for words, call in [
        (["map", "g.pgm", "o.pgm", "--lut", "none.lut"], lambda: ordwell.map("g.pgm", lut="none.lut")),
        (["convert", "g.pgm", "nowhere/o.png"], lambda: ordwell.write(ordwell.read("g.pgm"), "nowhere/o.png")),
    ]:
        status, _, err = run_cli(*words, cwd=workdir)
        with pytest.raises(ordwell.Error) as raised:
            call()
        assert status == 1 and cli_texts(err) == python_texts([], raised)


@pytest.mark.parametrize("call", [
    lambda i: ordwell.filter(i, "blur"),
    lambda i: ordwell.reduce(i, 5),
    lambda i: ordwell.scale(i, -1, 10),
    lambda i: ordwell.map(i, stretch=(10, 10)),
    lambda i: ordwell.map(i, stretch=(0, 9), equalize=True),
    lambda i: ordwell.map(i, gamma=1.5),
    lambda i: ordwell.render(i, cell=3),
    lambda i: ordwell.combine("nand", i, i),
    lambda i: ordwell.histogram(i, rect=(1, 2, 3)),
    lambda i: ordwell.write(i, "x.jpg"),
    lambda i: ordwell.read("x.pgm", bits=12),
])
def test_bad_arguments_are_value_errors(workdir, call):
    with pytest.raises(ValueError):
        call(ordwell.Image(pattern(8, 8, 9)))


def test_write_follows_no_link_another_user_planted_in_a_shared_folder(tmp_path):
    import os
    import shutil
    import subprocess
    import tempfile
    if os.geteuid() != 0:
        pytest.skip("needs root, to plant a link as the user nobody with setpriv")
    if not os.access("/usr/bin/setpriv", os.X_OK):
        pytest.skip("needs /usr/bin/setpriv (util-linux)")
    victim = tmp_path / "victim.pgm"
    victim.write_bytes(b"victim")
    shared = tempfile.mkdtemp(prefix="ordwell-shared-")
    try:
        os.chmod(shared, 0o1777)
        link = os.path.join(shared, "out.pgm")
        subprocess.run(["/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                        "ln", "-s", str(victim), link], check=True)
        with pytest.raises(ordwell.Error, match="Output path is a link owned by another user!"):
            ordwell.write(ordwell.Image(pattern(8, 4, 1)), link)
        assert victim.read_bytes() == b"victim" and os.path.islink(link)
    finally:
        shutil.rmtree(shared)


@pytest.mark.parametrize("ext", [".png", ".tif"])
def test_gray_images_are_written_as_grayscale_and_palette_images_keep_their_palette(workdir, ext):
    pil = pytest.importorskip("PIL.Image", reason="Pillow is not installed for /usr/bin/python3")
    cv2 = pytest.importorskip("cv2", reason="OpenCV is not installed for /usr/bin/python3")
    frame = pattern(37, 23, 3)
    gray = ordwell.Image(frame)
    # A gray ramp whose colour flag is set is a colour image that happens to be gray: it stays palette.
    flagged = ordwell.Image(frame)
    flagged.color = True
    cases = [("gray" + ext, gray, "L"), ("palette" + ext, palette_image(37, 23, 3), "P"),
             ("flagged" + ext, flagged, "P")]
    for name, image, mode in cases:
        ordwell.write(image, name)
        with pil.open(name) as seen:
            assert seen.mode == mode, name
            assert np.array_equal(np.array(seen), frame), name
        back = ordwell.read(name)
        assert np.array_equal(back.pixels, frame) and bool(back.color) == (mode == "P"), name
        assert np.array_equal(back.lut, image.lut), name
    # OpenCV reads the gray file as one channel of the pixel values.
    one = cv2.imread("gray" + ext, cv2.IMREAD_UNCHANGED)
    assert one.shape == frame.shape and np.array_equal(one, frame)


def test_mtx_of_another_size_is_written_with_a_warning(workdir):
    frame = pattern(40, 30, 8)
    ordwell.write(ordwell.Image(frame), "small.pgm")
    ordwell.write(ordwell.Image(pattern(512, 480, 8)), "frame.pgm")
    status, _, err = run_cli("convert", "small.pgm", "small.mtx", cwd=workdir)
    assert status == 0
    assert err.splitlines() == ["ordwell: WARNING: MTX files hold 512 x 480 frames: small.mtx will not read back as it is."]
    assert (workdir / "small.mtx").read_bytes() == frame.tobytes()   # the rows as they stand, no header
    status, _, err = run_cli("convert", "frame.pgm", "frame.mtx", cwd=workdir)
    assert status == 0 and err == ""
    # Python writes the same file with the same word, as an OrdwellWarning.
    with pytest.warns(ordwell.OrdwellWarning) as said:
        ordwell.write(ordwell.Image(frame), "py.mtx")
    assert [str(w.message) for w in said] == [
        "Warning: MTX files hold 512 x 480 frames: py.mtx will not read back as it is."]
    assert (workdir / "py.mtx").read_bytes() == frame.tobytes()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ordwell.write(ordwell.Image(pattern(512, 480, 8)), "frame2.mtx")
