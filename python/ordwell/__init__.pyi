# The package's types. Made from the operation table (kernel/operations.h,
# kernel/ops_*.cpp) by `cmake --build build --target opdocs`; edit the rows, not this file.
import os
from collections.abc import Iterable, Iterator, Mapping
from typing import Any, Literal

import numpy as np
import numpy.typing as npt

from ordwell._errors import Error as Error, OrdwellWarning as OrdwellWarning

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

    image: an Image, a 2-D array or a path
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns a new Image (the source is never changed).
    The command line's: ordwell mirror IN OUT
    """


def flip(image: ImageLike, *, threads: int = 0) -> Image:
    """flip(image, *, threads=0)

    The Transform dialog's Flip: top and bottom swapped.

    image: an Image, a 2-D array or a path
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns a new Image (the source is never changed).
    The command line's: ordwell flip IN OUT
    """


def rotate_left(image: ImageLike, *, threads: int = 0) -> Image:
    """rotate_left(image, *, threads=0)

    The Transform dialog's quarter turn counter-clockwise.

    image: an Image, a 2-D array or a path
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns a new Image (the source is never changed).
    The command line's: ordwell rotate-left IN OUT
    """


def rotate_right(image: ImageLike, *, threads: int = 0) -> Image:
    """rotate_right(image, *, threads=0)

    The Transform dialog's quarter turn clockwise.

    image: an Image, a 2-D array or a path
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns a new Image (the source is never changed).
    The command line's: ordwell rotate-right IN OUT
    """


def scale(image: ImageLike, width: int, height: int, *, keep_aspect: bool = False, threads: int = 0) -> Image:
    """scale(image, width, height, *, keep_aspect=False, threads=0)

    The Scale dialog: nearest neighbour from the top-left.

    With keep-aspect the height is the source's height x WIDTH / the source's width, truncated. Sides above 1024 are cut to 1024 with the kernel's warning.

    image: an Image, a 2-D array or a path
    width: int, 0 to 65535; the new width
    height: int, 0 to 65535; the new height (ignored with keep-aspect)
    keep_aspect: bool; the height from the width, as the source's sides stand
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns a new Image (the source is never changed).
    The command line's: ordwell scale IN OUT WIDTH HEIGHT [--keep-aspect]
    """


def reduce(image: ImageLike, level: int) -> Image:
    """reduce(image, level)

    Keeps the top-left pixel of each 2^LEVEL square.

    image: an Image, a 2-D array or a path
    level: int, 0 to 4; how many times both sides are halved

    Returns a new Image (the source is never changed).
    The command line's: ordwell reduce IN OUT LEVEL
    """


def filter(image: ImageLike, operator: str, *, rect: tuple[int, int, int, int] | None = None, threads: int = 0) -> Image:
    """filter(image, operator, *, rect=None, threads=0)

    The convolution tool's Process over the image's area of interest (or rect), less the one-pixel border.

    The result keeps the area of interest it had before the border was taken off.

    image: an Image, a 2-D array or a path
    operator: str; a kernel's name from the tool's table (case ignored, blanks folded: "high pass 3", "gaussian", "emboss north"), prewitt, sobel, median, or kernel=c0,...,c8/divisor (divisor 0 is taken as 1)
    rect: (left, top, right, bottom); the area to process in place of the image's area of interest
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns a new Image (the source is never changed).
    The command line's: ordwell filter IN OUT OPERATOR [--rect L,T,R,B]
    """


def combine(op: Literal["add", "sub", "min", "max", "and", "or", "xor"], src: ImageLike, dst: ImageLike, *, threads: int = 0) -> Image:
    """combine(op, src, dst, *, threads=0)

    Frame to Frame: SRC the source (A) and DST the destination (B), pixel by pixel.

    add and sub wrap modulo 256; the result is the common top-left part of the two.

    op: one of add, sub, min, max, and, or or xor; how each pair of pixels is combined
    src: an Image, a 2-D array or a path
    dst: an Image, a 2-D array or a path
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns a new Image (the source is never changed).
    The command line's: ordwell combine OP SRC DST OUT
    """


def histogram(image: ImageLike, *, rect: tuple[int, int, int, int] | None = None, smooth: bool = False, threads: int = 0) -> npt.NDArray[np.int64]:
    """histogram(image, *, rect=None, smooth=False, threads=0)

    The palette manager's counts over the image's area of interest (or rect).

    image: an Image, a 2-D array or a path
    rect: (left, top, right, bottom); the area to count in place of the image's area of interest
    smooth: bool; smoothed three times, as the palette manager shows it
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns 256 counts (numpy int64).
    The command line's: ordwell histogram IN [--rect L,T,R,B] [--smooth]
    """


def map(image: ImageLike, *, stretch: tuple[int, int] | None = None, equalize: bool = False, gamma: float | None = None, usage: tuple[int, int] | None = None, invert: bool = False, lut: PathLike | None = None, apply: bool = False, threads: int = 0) -> Image:
    """map(image, *, stretch=None, equalize=False, gamma=None, usage=None, invert=False, lut=None, apply=False, threads=0)

    The palette manager's tables: stretch, gamma, usage and file LUT.

    Without apply the pixels stay and the display table becomes LUT[m(i)]; with apply the pixels of the area of interest become m(p) and the display table the LUT.

    image: an Image, a 2-D array or a path
    stretch: (int, int), LO,HI with 0 <= LO < HI <= 255; the stretch stage: LO to black, HI to white; default 0,255; not with equalize
    equalize: bool; the stretch from the histogram instead
    gamma: float, a number from 0.2 to 1.0; the gamma stage, relative to the image's own gamma
    usage: (int, int), B,W (16-bit numbers); the usage stage: the black and white levels; default 0,255; not with invert
    invert: bool; the usage 255,0
    lut: a path; a file LUT in place of the gray ramp
    apply: bool; the pixels of the area of interest become m(p) and the display table the LUT
    threads: int, 0 to 256; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the result is the same for every count

    Returns a new Image (the source is never changed).
    The command line's: ordwell map IN OUT [--stretch LO,HI | --equalize] [--gamma G] [--usage B,W | --invert] [--lut F] [--apply]
    """


def profile(image: ImageLike, start: tuple[int, int], end: tuple[int, int]) -> list[tuple[int, int, int, int, int | None]]:
    """profile(image, start, end)

    The profiler's samples along a line, held to one axis as the profiler holds it: CSV x,y,value,brightness,gradient.

    Brightness is that of the displayed colour, the gradient the forward difference (empty on the last row); a line to the left or upwards gives the header only.

    image: an Image, a 2-D array or a path
    start: (int, int), two numbers; where the line starts (x, y)
    end: (int, int), two numbers; where it heads (x, y)

    Returns a list of (x, y, value, brightness, gradient), the last gradient None.
    The command line's: ordwell profile IN X0,Y0 X1,Y1
    """


def render(image: ImageLike, *, cell: Literal[1, 2, 5, 10] | None = None) -> npt.NDArray[np.uint8]:
    """render(image, *, cell=None)

    The render window's client area as Tools, Render draws it, as an RGB picture.

    Light gray, the floor and top frames, the cells of the given size painted back to front through the palette the image is shown with, drawn by the same code into a memory bitmap.

    image: an Image, a 2-D array or a path
    cell: one of 1, 2, 5 or 10; the cell size in image pixels (the tool's setting at start); default 10

    Returns a rows x columns x 3 RGB array (numpy uint8).
    The command line's: ordwell render IN OUT.png [--cell 1|2|5|10]
    """


# map and filter are attributes of the package but not in __all__: a star import
# never hides Python's own.
__all__ = ["Image", "Error", "OrdwellWarning", "read", "write", "read_stack", "mirror", "flip", "rotate_left", "rotate_right", "scale", "reduce", "combine", "histogram", "profile", "render"]
