"""The package as Python users expect it: arrays in and out, the whole image
by default, notebooks, errors of the classes Python raises, names that hide
no builtin, and docstrings and stubs that agree with the functions."""
import ast
import errno
import inspect
import io
import os
import pathlib
import pickle
import subprocess
import sys
import warnings

import numpy as np
import pytest

import ordwell
from ordwell import _operations
from conftest import BUILD, palette_image, pattern, run_cli

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")

# ---- Arrays in and out

# Every Python operation, called with its image as an array and as an Image.
CALLS = {
    "mirror": lambda i: ordwell.mirror(i),
    "flip": lambda i: ordwell.flip(i),
    "rotate_left": lambda i: ordwell.rotate_left(i),
    "rotate_right": lambda i: ordwell.rotate_right(i),
    "scale": lambda i: ordwell.scale(i, 50, 20),
    "reduce": lambda i: ordwell.reduce(i, 1),
    "filter": lambda i: ordwell.filter(i, "median"),
    "combine": lambda i: ordwell.combine("sub", i, i),
    "histogram": lambda i: ordwell.histogram(i, smooth=True),
    "map": lambda i: ordwell.map(i, equalize=True, apply=True),
    "profile": lambda i: ordwell.profile(i, (0, 5), (40, 5)),
    "render": lambda i: ordwell.render(i, cell=5),
}


def same(a, b):
    if isinstance(a, ordwell.Image):
        return isinstance(b, ordwell.Image) and a.rect == b.rect and np.array_equal(a.pixels, b.pixels) and \
            np.array_equal(a.lut, b.lut)
    if isinstance(a, tuple):
        return all(np.array_equal(x, y) for x, y in zip(a, b))
    return np.array_equal(a, b)


def test_the_calls_cover_every_operation():
    assert set(CALLS) == set(_operations.FUNCTIONS)


@pytest.mark.parametrize("name", sorted(CALLS))
def test_every_operation_takes_an_array_as_its_image(name):
    frame = pattern(41, 23, 1)
    from_array = CALLS[name](frame)
    assert same(from_array, CALLS[name](ordwell.Image(frame)))
    if name not in ("histogram", "profile", "render"):
        assert isinstance(from_array, ordwell.Image)


def test_numpy_takes_an_image_as_its_pixels():
    image = ordwell.Image(pattern(13, 7, 2))   # 13 columns: rows padded in the kernel
    seen = np.asarray(image)
    assert seen.shape == (7, 13) and seen.dtype == np.uint8 and np.shares_memory(seen, image.pixels)
    seen[1, 2] = 77
    assert image.pixels[1, 2] == 77          # asarray is the view
    copied = np.array(image)
    assert copied.flags.c_contiguous and not np.shares_memory(copied, image.pixels)
    wide = np.asarray(image, dtype=np.float32)
    assert wide.dtype == np.float32 and np.array_equal(wide, image.pixels)
    assert image.__array__(copy=True).flags.c_contiguous
    with pytest.raises(ValueError, match="copy"):
        image.__array__(np.int16, copy=False)
    assert image.__array__(np.uint8, copy=False).base is not None   # uint8 needs no copy


def test_to_numpy_is_a_contiguous_top_down_copy_opencv_draws_into():
    cv2 = pytest.importorskip("cv2", reason="OpenCV is not installed for /usr/bin/python3")
    image = ordwell.Image(pattern(37, 21, 3))
    before = image.pixels.copy()
    drawn = image.to_numpy()
    assert drawn.flags.c_contiguous and drawn.strides == (37, 1) and np.array_equal(drawn, before)
    cv2.rectangle(drawn, (2, 3), (20, 15), 255, -1)
    assert (drawn[3:16, 2:21] == 255).all()
    assert np.array_equal(image.pixels, before)   # a copy: the image is untouched
    assert np.array_equal(ordwell.Image(drawn).pixels, drawn)
    layout = image.to_numpy(contiguous=False)
    assert layout.strides == image.pixels.strides and np.array_equal(layout, before)
    assert not np.shares_memory(layout, image.pixels)


def test_profiles_are_numpy_arrays_of_any_length():
    frame = (np.arange(3 * 3000) % 251).astype(np.uint8).reshape(3, 3000)
    image = ordwell.Image(frame)
    ramp = np.arange(256, dtype=np.uint8)
    image.lut = np.stack([ramp, ramp, ramp // 2], axis=1)
    # Longer than the desktop's profiler holds: every sample, to the image's edge.
    got = ordwell.profile(image, (10, 1), (5000, 1))
    assert isinstance(got, ordwell.Profile)
    x, y, value, brightness, gradient = got
    assert [a.dtype for a in got] == [np.int32, np.int32, np.uint8, np.int16, np.int16]
    assert np.array_equal(x, np.arange(10, 3000)) and (y == 1).all()
    assert np.array_equal(value, frame[1, 10:])
    shown = (2 * value.astype(int) + value // 2) // 3
    assert np.array_equal(brightness, shown) and np.array_equal(gradient, np.diff(shown))
    down = ordwell.profile(image, (7, 0), (8, 9))   # held to the column
    assert np.array_equal(down.y, [0, 1, 2]) and np.array_equal(down.value, frame[:, 7]) and len(down.gradient) == 2
    # Leftwards, upwards or of no length: no sample, as the command line's header only.
    for end in [(2, 1), (10, 0), (10, 1)]:
        none = ordwell.profile(image, (10, 1), end)
        assert [len(a) for a in none] == [0, 0, 0, 0, 0], end


def test_a_histogram_is_256_int64_counts():
    counts = ordwell.histogram(np.zeros((12, 16), np.uint8))
    assert counts.dtype == np.int64 and counts.shape == (256,)


# ---- The whole image by default

def test_python_and_the_command_line_start_from_the_whole_image(workdir):
    assert ordwell.histogram(ordwell.Image(np.zeros((12, 16), np.uint8))).sum() == 192
    ordwell.write(ordwell.Image(np.zeros((480, 640), np.uint8)), "frame.pgm")
    status, out, err = run_cli("histogram", "frame.pgm")
    assert status == 0, err
    assert out.splitlines()[0] == b"0 307200"
    assert run_cli("info", "frame.pgm")[1].decode().endswith("Rect: 0,0,640,480\n")
    assert ordwell.read("frame.pgm").rect == (0, 0, 640, 480)
    # The desktop's classic area, when asked for.
    assert run_cli("histogram", "frame.pgm", "--rect", "0,0,639,479")[1].splitlines()[0] == b"0 306081"
    # map --apply reaches the last row and column.
    frame = pattern(30, 20, 4)
    mapped = ordwell.map(frame, invert=True, apply=True).pixels
    assert np.array_equal(mapped, 255 - frame)
    kept = ordwell.map(frame, invert=True, apply=True, rect=(0, 0, 29, 19))
    assert kept.rect == (0, 0, 29, 19) and np.array_equal(kept.pixels[19], frame[19])


def test_results_made_anew_start_from_the_whole_image_and_copies_keep_their_area():
    image = ordwell.Image(pattern(30, 20, 5))
    image.rect = (2, 3, 10, 12)
    for result, rect in [(ordwell.rotate_left(image), (0, 0, 20, 30)), (ordwell.scale(image, 7, 5), (0, 0, 7, 5)),
                         (ordwell.reduce(image, 1), (0, 0, 15, 10)), (ordwell.combine("or", image, image), (0, 0, 30, 20)),
                         (ordwell.mirror(image), (2, 3, 10, 12)), (ordwell.map(image, invert=True), (2, 3, 10, 12))]:
        assert result.rect == rect
    assert ordwell.histogram(image).sum() == 8 * 9


# (Python's call, the command line's words, the text after the name's "must be ")
BAD_AREAS = [
    (lambda: ordwell.histogram("g.pgm", rect=(0, 0, 41, 12)), ["histogram", "g.pgm", "--rect", "0,0,41,12"],
     "rect", "inside the 40 x 12 image, 0 <= left < right <= 40 and 0 <= top < bottom <= 12, not 0,0,41,12"),
    (lambda: ordwell.filter("g.pgm", "median", rect=(5, 2, 5, 9)), ["filter", "g.pgm", "o.pgm", "median", "--rect",
                                                                     "5,2,5,9"],
     "rect", "inside the 40 x 12 image, 0 <= left < right <= 40 and 0 <= top < bottom <= 12, not 5,2,5,9"),
    (lambda: ordwell.map("g.pgm", apply=True, rect=(9, 2, 3, 8)), ["map", "g.pgm", "o.pgm", "--apply", "--rect",
                                                                    "9,2,3,8"],
     "rect", "inside the 40 x 12 image, 0 <= left < right <= 40 and 0 <= top < bottom <= 12, not 9,2,3,8"),
    (lambda: ordwell.histogram("g.pgm", rect=(-1, 0, 4, 4)), ["histogram", "g.pgm", "--rect", "-1,0,4,4"],
     "rect", "inside the 40 x 12 image, 0 <= left < right <= 40 and 0 <= top < bottom <= 12, not -1,0,4,4"),
    (lambda: ordwell.profile("g.pgm", (40, 3), (45, 3)), ["profile", "g.pgm", "40,3", "45,3"],
     "start", "a point of the 40 x 12 image, 0 <= x < 40 and 0 <= y < 12, not 40,3"),
]
CLI_NAMES = {"rect": "--rect", "start": "X0,Y0", "end": "X1,Y1"}


@pytest.mark.parametrize("call,words,keyword,must", BAD_AREAS, ids=[" ".join(b[1]) for b in BAD_AREAS])
def test_areas_and_profiles_that_do_not_fit_are_bad_arguments(workdir, call, words, keyword, must):
    ordwell.write(ordwell.Image(pattern(40, 12, 6)), "g.pgm")
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == f"{keyword} must be {must}"
    status, out, err = run_cli(*words, cwd=workdir)
    assert status == 2 and out == b"" and not (workdir / "o.pgm").exists()
    assert err.splitlines()[0] == f"ordwell: {words[0]}: {CLI_NAMES[keyword]} must be {must}"
    assert err.splitlines()[1].startswith(f"usage: ordwell {words[0]} ")


def test_an_images_area_is_set_inside_it():
    image = ordwell.Image(pattern(16, 12, 7))
    image.rect = (0, 0, 16, 12)
    for bad in [(0, 0, 17, 12), (4, 4, 4, 8), (5, 0, 2, 3), (-1, 0, 3, 3)]:
        with pytest.raises(ValueError, match=r"^rect must be inside the 16 x 12 image"):
            image.rect = bad
    assert image.rect == (0, 0, 16, 12)


# ---- Notebooks

def test_repr_png_is_the_image_as_the_desktop_shows_it():
    pil = pytest.importorskip("PIL.Image", reason="Pillow is not installed for /usr/bin/python3")
    image = palette_image(45, 30, 8)
    with pil.open(io.BytesIO(image._repr_png_())) as shown:
        assert shown.size == (45, 30)
        assert np.array_equal(np.array(shown.convert("RGB")), image.lut[image.pixels])
    # A large frame comes down by a whole factor to 1024 a side or less: the top-left pixel of each square.
    big = ordwell.Image(pattern(3000, 1100, 9))
    with pil.open(io.BytesIO(big._repr_png_())) as shown:
        assert shown.size == (1000, 367)
        assert np.array_equal(np.array(shown.convert("L")), big.pixels[::3, ::3])


# ---- Errors

def test_files_that_do_not_open_raise_pythons_oserrors(workdir):
    (workdir / "folder.pgm").mkdir()
    ordwell.write(ordwell.Image(pattern(8, 8, 1)), "g.pgm")
    cases = [
        ("missing.pgm", ordwell.FileNotFoundError, FileNotFoundError, errno.ENOENT),
        (pathlib.Path("missing.png"), ordwell.FileNotFoundError, FileNotFoundError, errno.ENOENT),
        ("folder.pgm", ordwell.IsADirectoryError, IsADirectoryError, errno.EISDIR),
        (b"nowhere/g.pgm", ordwell.FileNotFoundError, FileNotFoundError, errno.ENOENT),
    ]
    for path, kind, builtin, number in cases:
        with pytest.raises(builtin) as raised:
            ordwell.read(path)
        error = raised.value
        assert type(error) is kind and isinstance(error, ordwell.Error) and isinstance(error, OSError)
        assert error.errno == number and error.filename == path   # the path as given
        assert str(error) == f"[Errno {number}] {os.strerror(number)}: {path!r}"
        assert (error.caption, error.text) == ("Error", "Unable to open input file!")
        again = pickle.loads(pickle.dumps(error))
        assert type(again) is kind and (again.errno, again.filename, again.text) == (number, path, error.text)
    # An operation reading its image from a path, and map's LUT file, raise the same.
    with pytest.raises(FileNotFoundError) as raised:
        ordwell.mirror("missing.pgm")
    assert raised.value.filename == "missing.pgm"
    with pytest.raises(IsADirectoryError) as raised:
        ordwell.map("g.pgm", lut="folder.pgm")
    assert raised.value.filename == "folder.pgm"
    # The command line keeps its line.
    assert run_cli("info", "missing.pgm", cwd=workdir)[2] == "ordwell: ERROR: Unable to open input file!\n"


def test_a_file_that_may_not_be_read_raises_permission_error(workdir):
    ordwell.write(ordwell.Image(pattern(8, 8, 2)), "secret.pgm")
    os.chmod("secret.pgm", 0o600)
    check = ("import sys, ordwell\n"
             "try:\n"
             "    ordwell.read('secret.pgm')\n"
             "except PermissionError as e:\n"
             "    assert isinstance(e, ordwell.Error) and e.filename == 'secret.pgm'\n"
             "    print(e.errno, e)\n")
    command = [sys.executable, "-c", check]
    if os.geteuid() == 0:   # root reads every file: try it as nobody
        if not os.access("/usr/bin/setpriv", os.X_OK):
            pytest.skip("needs /usr/bin/setpriv (util-linux) to run as nobody")
        command = ["/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + command
    done = subprocess.run(command, capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=os.path.join(BUILD, "python")))
    if "No module named" in done.stderr:
        pytest.skip(f"the build tree is not readable by nobody: {done.stderr.strip()}")
    assert done.stdout == f"{errno.EACCES} [Errno {errno.EACCES}] Permission denied: 'secret.pgm'\n", done.stderr


def test_damaged_files_and_warnings_carry_one_caption_style(workdir):
    (workdir / "damaged.pcx").write_bytes(b"\x0a\x05\x01\x08" + b"\xff" * 20)
    with pytest.raises(ordwell.Error) as raised:
        ordwell.read("damaged.pcx")
    assert type(raised.value) is ordwell.Error and not isinstance(raised.value, OSError)
    status, _, err = run_cli("info", "damaged.pcx", cwd=workdir)
    assert status == 1 and err == f"ordwell: ERROR: {raised.value.text}\n"   # the command line's own caption
    assert raised.value.caption == "Error" and str(raised.value) == f"Error: {raised.value.text}"
    # A side cut: the kernel's "KERNEL ERROR (FBIO)" box is a Warning here.
    ordwell.write(ordwell.Image(pattern(1100, 4, 3)), "wide.pgm")
    with pytest.warns(ordwell.OrdwellWarning) as told:
        ordwell.read("wide.pgm", max_side=1024)
    assert [(w.message.caption, w.message.text) for w in told] == [
        ("Warning", "Width exceeds 1024 pixels, image will be truncated")]


def test_bad_values_name_the_python_keyword_not_the_option():
    image = np.zeros((8, 8), np.uint8)
    for call, text in [(lambda: ordwell.map(image, gamma=3), "gamma must be a number from 0.2 to 1.0"),
                       (lambda: ordwell.map(image, usage=(0, 70000)), "usage must be B,W (16-bit numbers)"),
                       (lambda: ordwell.scale(image, 10, 10, keep_aspect=True, threads=999), "threads must be 0 to 256")]:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == text


# ---- Names, docstrings and stubs

def test_a_star_import_leaves_the_builtins_alone():
    space = {}
    exec("from ordwell import *\nmapped = list(map(str, filter(None, [0, 1, 2])))\n"
         "try:\n    open('/nonexistent/x')\nexcept FileNotFoundError as e:\n    kind = type(e)\n", space)
    assert space["mapped"] == ["1", "2"] and space["kind"] is FileNotFoundError
    for name in ("map", "filter", "FileNotFoundError", "PermissionError", "IsADirectoryError"):
        assert name not in ordwell.__all__ and hasattr(ordwell, name)
    assert {"Image", "Profile", "Error", "OrdwellWarning", "read", "write", "histogram", "profile"} <= set(space)


def _stub():
    with open(os.path.join(SOURCE, "python", "ordwell", "__init__.pyi")) as f:
        return ast.parse(f.read())


def test_stubs_docstrings_and_functions_agree():
    tree = _stub()
    functions = {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}
    for name, function in _operations.FUNCTIONS.items():
        parameters = inspect.signature(function).parameters
        node = functions[name]
        stubbed = node.args.args + node.args.kwonlyargs
        assert [a.arg for a in stubbed] == list(parameters), name
        defaults = [ast.literal_eval(d) for d in node.args.kw_defaults]
        assert defaults == [p.default for p in parameters.values() if p.kind is p.KEYWORD_ONLY], name
        assert ast.get_docstring(node) == inspect.cleandoc(function.__doc__), name
        # The numpy-style sections: every parameter documented, in order.
        doc = inspect.getdoc(function)
        section = doc.split("Parameters\n----------\n")[1].split("\n\nReturns\n-------\n")[0]
        documented = [line.split(" : ")[0] for line in section.splitlines() if not line.startswith(" ")]
        assert documented == list(parameters), name
        for heading in ("Returns\n-------\n", "Raises\n------\n", "Notes\n-----\n"):
            assert heading in doc, (name, heading)
    exported = ast.literal_eval(next(n.value for n in tree.body if isinstance(n, ast.Assign)
                                     and n.targets[0].id == "__all__"))
    assert exported == ordwell.__all__


def test_the_stub_and_py_typed_go_with_the_package():
    # The build tree's package is laid out as it is installed (the same list of files).
    package = os.path.dirname(ordwell.__file__)
    assert os.path.isfile(os.path.join(package, "py.typed"))
    with open(os.path.join(package, "__init__.pyi")) as built, \
            open(os.path.join(SOURCE, "python", "ordwell", "__init__.pyi")) as source:
        assert built.read() == source.read()
