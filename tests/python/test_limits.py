"""Display limits: every mode on FITS, PNG, PGM, TIFF and the user raw type
against numpy and astropy, bad modes on every front end, and numpy arrays of
each dtype.

The rule the expected pixels are made by: limits lo and hi from astropy's
intervals (or given) over the physical values v (FITS BSCALE and BZERO
applied) in the dtype astropy or Pillow reads them as (numpy keeps float32 in
the steps of its median and percentile), then, in float64,
pixel = clip(floor((v - lo) * (255 / (hi - lo)) + 0.5), 0, 255), and 0 for
not-a-number and infinities."""
import warnings

import numpy as np
import pytest

import ordwell
from conftest import run_cli

fits = pytest.importorskip("astropy.io.fits")
intervals = pytest.importorskip("astropy.visualization")
Image = pytest.importorskip("PIL.Image")


def rule(values, lo, hi):
    v = np.asarray(values, dtype=np.float64)
    lo, hi = float(lo), float(hi)   # the limits as values: no integer arithmetic on them
    fin = np.isfinite(v)
    q = np.zeros(v.shape)
    if hi > lo:
        q[fin] = np.floor((v[fin] - lo) * (255.0 / (hi - lo)) + 0.5)
    return np.clip(q, 0, 255).astype(np.uint8)


def limits_of(mode, values):
    """astropy's limits for a mode over the physical values, in their dtype."""
    v = np.asarray(values)
    if mode == "minmax":
        return intervals.MinMaxInterval().get_limits(v)
    if mode == "zscale":
        return intervals.ZScaleInterval().get_limits(v)
    if mode.endswith("%"):
        return intervals.PercentileInterval(float(mode[:-1])).get_limits(v)
    lo, hi = mode.split(",")
    return float(lo), float(hi)


def sky(shape, seed, level=1000.0, noise=30.0):
    """A star field: noisy sky, a few stars, hot pixels."""
    rng = np.random.default_rng(seed)
    v = rng.normal(level, noise, shape)
    y, x = np.mgrid[0:shape[0], 0:shape[1]]
    for cy, cx, peak in ((10, 12, 9000), (40, 50, 3000), (25, 70, 20000)):
        v += peak * np.exp(-((y - cy) ** 2 + (x - cx) ** 2) / 6.0)
    v[3, 4] = v[50, 7] = level * 60
    return v


SHAPE = (61, 83)


def write_fits(path, data, **cards):
    hdu = fits.PrimaryHDU(data)
    for key, value in cards.items():
        hdu.header[key] = value
    hdu.writeto(path, overwrite=True)
    with fits.open(path) as f:
        return np.array(f[0].data)


def fits16(path):
    return write_fits(path, (sky(SHAPE, 1) - 4000).clip(-32768, 32767).astype(np.int16))


def fits16u(path):  # unsigned samples: astropy writes BZERO 32768
    return write_fits(path, sky(SHAPE, 2).clip(0, 65535).astype(np.uint16))


def fits32(path):
    raw = (sky(SHAPE, 3) * 10).astype(np.int32)
    hdu = fits.PrimaryHDU(raw)
    hdu.header["BSCALE"] = 0.25
    hdu.header["BZERO"] = -300.0
    hdu.writeto(path, overwrite=True)
    return raw * 0.25 - 300.0   # float64, as astropy scales 32-bit integers


def fits_float(path):
    v = sky(SHAPE, 4).astype(np.float32)
    v[0, 0], v[1, 1], v[2, 2] = np.nan, np.inf, -np.inf
    return write_fits(path, v)


def fits_double(path):
    v = sky(SHAPE, 5) * 1e-20
    v[5, 5] = np.nan
    return write_fits(path, v)


def png16(path):
    v = sky(SHAPE, 6).clip(0, 65535).astype(np.uint16)
    Image.fromarray(v).save(path)
    assert np.array_equal(np.asarray(Image.open(path)), v)
    return v


def pgm16(path):
    v = sky(SHAPE, 7).clip(0, 65535).astype(np.uint16)
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n65535\n" % (SHAPE[1], SHAPE[0]) + v.astype(">u2").tobytes())
    return v


def tiff16(path):
    v = sky(SHAPE, 8).clip(0, 65535).astype(np.uint16)
    Image.fromarray(v).save(path)
    return v


def tiff_float(path):
    v = sky(SHAPE, 9).astype(np.float32)
    v[4, 4] = np.nan
    Image.fromarray(v, mode="F").save(path)
    return v


def raw16(path):  # the user raw type, 16-bit little-endian, no header
    v = sky(SHAPE, 10).clip(0, 65535).astype("<u2")
    with open(path, "wb") as f:
        f.write(v.tobytes())
    return v


SOURCES = {
    "bitpix16.fits": fits16,
    "bitpix16u.fits": fits16u,
    "bitpix32.fits": fits32,
    "bitpix-32.fits": fits_float,
    "bitpix-64.fits": fits_double,
    "gray16.png": png16,
    "gray16.pgm": pgm16,
    "gray16.tif": tiff16,
    "float.tif": tiff_float,
    "frame.raw": raw16,
}
RAW = dict(ext=".raw", header=0, width=SHAPE[1], height=SHAPE[0], bits=16)
MODES = ["minmax", "zscale", "99.5%", "90%", "100%", "within"]


def read(name, **options):
    if name.endswith(".raw"):
        options.update(RAW)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ordwell.OrdwellWarning)
        return ordwell.read(name, **options)


@pytest.mark.parametrize("name", SOURCES)
def test_every_mode_shows_the_physical_values_as_numpy_maps_them(workdir, name):
    values = SOURCES[name](str(workdir / name))
    for mode in MODES:
        if mode == "within":  # given values inside the data: both ends clip
            mode = "%r,%r" % tuple(np.percentile(values[np.isfinite(values)], [20, 80]))
        lo, hi = limits_of(mode, values)
        want = rule(values, lo, hi)
        got = read(name, limits=mode).pixels
        wrong = np.argwhere(got != want)
        assert wrong.size == 0, f"{name} {mode}: {len(wrong)} pixels differ, first at {wrong[0]}"
        if "," in mode:
            assert (got == 0).any() and (got == 255).any(), "the fixture clips at both ends"


def test_hot_pixels_clip_instead_of_wrapping(workdir):
    # BITPIX 16 under auto keeps the low byte after the shift (60000 >> 8 is
    # 234, and a sample of 65535 shows 255 but 256 shows 1); any other mode
    # puts every sample above the high limit at 255.
    values = fits16u(str(workdir / "hot.fits")).astype(np.int64)
    auto = read("hot.fits").pixels
    assert np.array_equal(auto, (values >> 8).astype(np.uint8))
    shown = read("hot.fits", limits="0,2000").pixels
    assert (shown[values >= 2000] == 255).all() and shown[3, 4] == 255


def test_the_command_line_and_python_show_the_same_pixels(workdir):
    values = fits_float(str(workdir / "f.fits"))
    for mode in ("zscale", "99%", "-10.5,1200"):
        status, _, err = run_cli("convert", "f.fits", "out.pgm", "--limits", mode, cwd=workdir)
        assert status == 0, err
        assert np.array_equal(np.asarray(Image.open(workdir / "out.pgm")), read("f.fits", limits=mode).pixels)
    assert np.array_equal(read("f.fits", limits=(0, 2000)).pixels, rule(values, 0, 2000))


BAD = ["", "max", "zscale2", "0%", "101%", "-5%", "x%", "5,5", "10,2", "1,2,3", "nan,1", "1,inf"]


def test_bad_modes_are_refused_on_every_front_end(workdir):
    fits_float(str(workdir / "f.fits"))
    for bad in BAD:
        status, _, err = run_cli("info", "f.fits", "--limits", bad, cwd=workdir)
        assert status == 2, bad
        assert f"bad value for --limits: {bad} (limits are auto, minmax, zscale, P%" in err, err
        with pytest.raises(ValueError, match="bad value for limits"):
            ordwell.read("f.fits", limits=bad)
        with pytest.raises(ValueError, match="bad value for limits"):
            ordwell.Image(np.zeros((2, 2), np.float32), limits=bad)
    for bad in ((1, 2, 3), (5, 1), 7, None.__class__):
        with pytest.raises(ValueError, match="limits"):
            ordwell.Image(np.zeros((2, 2), np.float32), limits=bad)


# ---- numpy arrays

RNG = np.random.default_rng(12)
WIDE = RNG.normal(0, 1, (37, 45))


def high_byte(a):
    return (a.astype(np.uint16) >> 8).astype(np.uint8)


def minmax(a):
    return rule(a, *limits_of("minmax", a.astype(np.float64)))


ARRAYS = [
    # array, limits, expected, warns
    (np.arange(256, dtype=np.uint8).reshape(16, 16), None, np.arange(256).reshape(16, 16), False),
    (np.array([[True, False], [False, True]]), None, [[255, 0], [0, 255]], False),
    (np.full((4, 4), 1000, np.uint16), None, np.full((4, 4), 3), True),
    ((WIDE * 9000 + 30000).astype(np.uint16), None, high_byte((WIDE * 9000 + 30000).astype(np.uint16)), True),
    ((WIDE * 9000).astype(np.int16), None, high_byte((WIDE * 9000).astype(np.int16)), True),
    ((WIDE * 9000).astype(np.int16), "zscale", None, True),
    ((WIDE * 1e6).astype(np.int32), None, minmax((WIDE * 1e6).astype(np.int32)), True),
    (WIDE.astype(np.float32), None, minmax(WIDE.astype(np.float32)), True),
    (WIDE, "95%", None, True),
    ((WIDE * 1000).astype(np.float32), "zscale", None, True),
    ((WIDE * 1000).astype(np.float32), "37.3%", None, True),
    (WIDE.astype(">f8"), None, minmax(WIDE), True),
    (np.array([[0, 1.0], [0.5, np.nan]]), None, [[0, 255], [128, 0]], True),
    (np.array([[-5.0, np.inf], [7.0, -np.inf]]), (-5, 7), [[0, 0], [255, 0]], True),
    (WIDE[::-2, 1::3].astype(np.float32), None, minmax(WIDE[::-2, 1::3].astype(np.float32)), True),
    (np.asfortranarray((WIDE * 9000).astype(np.uint16)), None, high_byte((WIDE * 9000).astype(np.uint16)), True),
]


@pytest.mark.parametrize("case", range(len(ARRAYS)))
def test_each_dtype_becomes_pixels_by_its_rule(case):
    array, limits, want, warns = ARRAYS[case]
    if want is None:
        want = rule(array, *limits_of(limits, array))
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        image = ordwell.Image(array, limits=limits)
    assert np.array_equal(image.pixels, np.asarray(want, dtype=np.uint8)), array.dtype
    said = [str(w.message) for w in told if issubclass(w.category, ordwell.OrdwellWarning)]
    assert said == (["Warning: " + ("float" if array.dtype.kind == "f" else f"{array.dtype.itemsize * 8}-bit")
                     + " samples reduced to 8 bits"] if warns else []), said


def test_other_dtypes_and_shapes_are_refused_by_name():
    for array in (np.zeros((2, 2), np.int8), np.zeros((2, 2), np.int64), np.zeros((2, 2), np.uint32),
                  np.zeros((2, 2), np.float16), np.zeros((2, 2), np.complex64), np.zeros((2, 2), object),
                  np.zeros((2, 2, 2), np.uint8), np.zeros((2, 2, 3, 1), np.float32), np.zeros((2, 2, 3), np.uint16)):
        with pytest.raises(TypeError, match=str(array.dtype)):
            ordwell.Image(array)
    # A colour axis of uint8 goes by the true-colour rule: gray colours stay gray.
    gray = np.arange(12, dtype=np.uint8).reshape(3, 4) * 20
    assert np.array_equal(ordwell.Image(np.stack([gray] * 3, axis=2)).pixels, gray)
