# The package's types. Made from the operation table (kernel/operations.h,
# kernel/ops_*.cpp) by `cmake --build build --target opdocs`; edit the rows, not this file.
import os
from collections.abc import Iterable, Iterator, Mapping
from typing import Any, Literal, NamedTuple

import numpy as np
import numpy.typing as npt

from ordwell._errors import Error as Error, OrdwellWarning as OrdwellWarning
from ordwell._errors import FileNotFoundError as FileNotFoundError
from ordwell._errors import IsADirectoryError as IsADirectoryError
from ordwell._errors import PermissionError as PermissionError

PathLike = str | bytes | os.PathLike[str] | os.PathLike[bytes]
Limits = str | tuple[float, float]

__version__: str


class Header(Mapping[str, Any]):
    """A FITS header: keyword to value (int, float, bool, complex, str, None; COMMENT and
    HISTORY lists of texts), read-only; empty for images from other files."""
    def __init__(self, cards: tuple[str, ...] = ()) -> None: ...
    @property
    def cards(self) -> tuple[str, ...]: ...
    def __getitem__(self, key: str) -> Any: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...


class Image:
    """An 8-bit image: pixel values with a 256-entry display table."""
    pixels: npt.NDArray[np.uint8]
    lut: npt.NDArray[np.uint8]
    palette: npt.NDArray[np.uint8]
    rect: tuple[int, int, int, int]
    text: str
    name: str
    color: bool
    gamma: float
    def __init__(self, pixels: npt.ArrayLike, limits: Limits | None = None) -> None: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def bits(self) -> int: ...
    @property
    def cards(self) -> tuple[str, ...]: ...
    @property
    def header(self) -> Header: ...
    def copy(self) -> Image: ...
    def to_numpy(self, contiguous: bool = True) -> npt.NDArray[np.uint8]: ...
    def __array__(self, dtype: npt.DTypeLike | None = None, copy: bool | None = None) -> npt.NDArray[Any]: ...
    def _repr_png_(self) -> bytes: ...


class Profile(NamedTuple):
    """A profile's samples, one numpy array a column (gradient one shorter)."""
    x: npt.NDArray[np.int32]
    y: npt.NDArray[np.int32]
    value: npt.NDArray[np.uint8]
    brightness: npt.NDArray[np.int16]
    gradient: npt.NDArray[np.int16]


ImageLike = Image | npt.NDArray[Any] | PathLike


def read(path: PathLike, *, ext: str | None = None, header: int | None = None, width: int | None = None,
         height: int | None = None, bits: int | None = None, shift: int | None = None,
         max_side: int | None = None, limits: Limits | None = None) -> Image: ...
def write(image: Image | npt.NDArray[np.uint8], path: PathLike) -> None: ...
def read_stack(paths: Iterable[PathLike], **read_options: Any) -> Any:
    """A lazy Dask array (frames x rows x columns, uint8) of equally sized frames
    (ordwell.batch.read_stack)."""


def mirror(image: ImageLike, *, threads: int = 0) -> Image:
    """mirror(image, *, threads=0)

    The Transform dialog's Mirror: left and right swapped.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell mirror IN OUT
    """


def flip(image: ImageLike, *, threads: int = 0) -> Image:
    """flip(image, *, threads=0)

    The Transform dialog's Flip: top and bottom swapped.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell flip IN OUT
    """


def rotate_left(image: ImageLike, *, threads: int = 0) -> Image:
    """rotate_left(image, *, threads=0)

    The Transform dialog's quarter turn counter-clockwise.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell rotate-left IN OUT
    """


def rotate_right(image: ImageLike, *, threads: int = 0) -> Image:
    """rotate_right(image, *, threads=0)

    The Transform dialog's quarter turn clockwise.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell rotate-right IN OUT
    """


def scale(image: ImageLike, width: int, height: int, *, keep_aspect: bool = False, threads: int = 0) -> Image:
    """scale(image, width, height, *, keep_aspect=False, threads=0)

    The Scale dialog: nearest neighbour from the top-left.

    With keep-aspect the height is the source's height x WIDTH / the source's width, truncated. Sides above 1024 are cut to 1024 with the kernel's warning.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    width : int, 0 to 65535
        the new width.
    height : int, 0 to 65535
        the new height (ignored with keep-aspect).
    keep_aspect : bool, optional
        the height from the width, as the source's sides stand.
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell scale IN OUT WIDTH HEIGHT [--keep-aspect]
    """


def reduce(image: ImageLike, level: int) -> Image:
    """reduce(image, level)

    Keeps the top-left pixel of each 2^LEVEL square.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    level : int, 0 to 4
        how many times both sides are halved.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell reduce IN OUT LEVEL
    """


def filter(image: ImageLike, operator: str, *, rect: tuple[int, int, int, int] | None = None, threads: int = 0) -> Image:
    """filter(image, operator, *, rect=None, threads=0)

    The convolution tool's Process over the image's area of interest (or rect), less the one-pixel border.

    The result keeps the area of interest it had before the border was taken off.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    operator : str
        a kernel's name from the tool's table (case ignored, blanks folded: "high pass 3", "gaussian", "emboss north"), prewitt, sobel, median, or kernel=c0,...,c8/divisor (divisor 0 is taken as 1).
    rect : (left, top, right, bottom), inside the image: 0 <= left < right <= width, 0 <= top < bottom <= height, optional
        the area to process in place of the image's area of interest (the whole image unless set).
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell filter IN OUT OPERATOR [--rect L,T,R,B]
    """


def combine(op: Literal["add", "sub", "min", "max", "and", "or", "xor"], src: ImageLike, dst: ImageLike, *, threads: int = 0) -> Image:
    """combine(op, src, dst, *, threads=0)

    Frame to Frame: SRC the source (A) and DST the destination (B), pixel by pixel.

    add and sub wrap modulo 256; the result is the common top-left part of the two.

    Parameters
    ----------
    op : one of add, sub, min, max, and, or or xor
        how each pair of pixels is combined.
    src : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    dst : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell combine OP SRC DST OUT
    """


def histogram(image: ImageLike, *, rect: tuple[int, int, int, int] | None = None, smooth: bool = False, threads: int = 0) -> npt.NDArray[np.int64]:
    """histogram(image, *, rect=None, smooth=False, threads=0)

    The palette manager's counts over the image's area of interest (or rect).

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    rect : (left, top, right, bottom), inside the image: 0 <= left < right <= width, 0 <= top < bottom <= height, optional
        the area to count in place of the image's area of interest (the whole image unless set).
    smooth : bool, optional
        smoothed three times, as the palette manager shows it.
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    numpy.ndarray of int64, shape (256,)
        The count of each pixel value.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell histogram IN [--rect L,T,R,B] [--smooth]
    """


def map(image: ImageLike, *, stretch: tuple[int, int] | None = None, equalize: bool = False, gamma: float | None = None, usage: tuple[int, int] | None = None, invert: bool = False, lut: PathLike | None = None, apply: bool = False, rect: tuple[int, int, int, int] | None = None, threads: int = 0) -> Image:
    """map(image, *, stretch=None, equalize=False, gamma=None, usage=None, invert=False, lut=None, apply=False, rect=None, threads=0)

    The palette manager's tables: stretch, gamma, usage and file LUT.

    Without apply the pixels stay and the display table becomes LUT[m(i)]; with apply the pixels of the area of interest become m(p) and the display table the LUT.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    stretch : (int, int), LO,HI with 0 <= LO < HI <= 255, optional
        the stretch stage: LO to black, HI to white. Default 0,255. Not with equalize.
    equalize : bool, optional
        the stretch from the histogram instead.
    gamma : float, a number from 0.2 to 1.0, optional
        the gamma stage, relative to the image's own gamma.
    usage : (int, int), B,W (16-bit numbers), optional
        the usage stage: the black and white levels. Default 0,255. Not with invert.
    invert : bool, optional
        the usage 255,0.
    lut : path (str, bytes or os.PathLike), optional
        a file LUT in place of the gray ramp.
    apply : bool, optional
        the pixels of the area of interest become m(p) and the display table the LUT.
    rect : (left, top, right, bottom), inside the image: 0 <= left < right <= width, 0 <= top < bottom <= height, optional
        the area equalize counts and apply maps, in place of the image's area of interest (the result keeps it).
    threads : int, 0 to 256, default 0
        How many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count.

    Returns
    -------
    Image
        A new image; the source is never changed.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell map IN OUT [--stretch LO,HI | --equalize] [--gamma G] [--usage B,W | --invert] [--lut F] [--apply] [--rect L,T,R,B]
    """


def profile(image: ImageLike, start: tuple[int, int], end: tuple[int, int]) -> Profile:
    """profile(image, start, end)

    The profiler's samples along a line, held to one axis as the profiler holds it: CSV x,y,value,brightness,gradient.

    Brightness is that of the displayed colour, the gradient the forward difference (empty on the last row); a line to the left or upwards gives the header only.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    start : (int, int), two numbers
        where the line starts (x, y): a pixel of the image.
    end : (int, int), two numbers
        where it heads (x, y), held to one axis; a line leftwards or upwards takes no sample.

    Returns
    -------
    Profile
        A named tuple of numpy arrays, one a sample: x and y (int32) the pixel's place, value (uint8), brightness (int16) that of its displayed colour, and gradient (int16), the forward difference of the brightness, one shorter than the others.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell profile IN X0,Y0 X1,Y1
    """


def render(image: ImageLike, *, cell: Literal[1, 2, 5, 10] | None = None) -> npt.NDArray[np.uint8]:
    """render(image, *, cell=None)

    The render window's client area as Tools, Render draws it, as an RGB picture.

    Light gray, the floor and top frames, the cells of the given size painted back to front through the palette the image is shown with, drawn by the same code into a memory bitmap.

    Parameters
    ----------
    image : Image, 2-D numpy array or path
        The image: a 2-D array is taken as by Image(array), a path read as by read(path).
    cell : one of 1, 2, 5 or 10, optional
        the cell size in image pixels (the tool's setting at start). Default 10.

    Returns
    -------
    numpy.ndarray of uint8, shape (rows, columns, 3)
        The RGB picture.

    Raises
    ------
    ValueError
        A value outside its range, its text naming the keyword.
    TypeError
        A value of the wrong kind.
    ordwell.Error
        The kernel's failure (for a path that does not open FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).

    Notes
    -----
    The command line's: ordwell render IN OUT.png [--cell 1|2|5|10]
    """


# map, filter and the OSError kinds are attributes of the package but not in __all__:
# a star import never hides Python's own.
__all__ = ["Image", "Profile", "Error", "OrdwellWarning", "read", "write", "read_stack", "mirror", "flip", "rotate_left", "rotate_right", "scale", "reduce", "combine", "histogram", "profile", "render"]
