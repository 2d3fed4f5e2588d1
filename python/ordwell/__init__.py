"""Ordwell's image kernel from Python.

``read`` gives an ``Image`` whose ``pixels`` (uint8, rows x columns), ``lut``
and ``palette`` (256 x 3) are views of the kernel's own memory, and whose
``header`` holds a FITS file's cards (``Header``, keyword to value); numpy
takes an image as its pixels (``np.asarray(image)``, ``image.to_numpy()`` for
a C-contiguous copy) and a notebook shows it. Every operation of the command
line is a function of the same name that gives the command line's result,
each made from the kernel's operation table (see ``help(ordwell.filter)``),
over the whole image unless given ``rect=``. Image arguments may be Images,
2-D arrays or paths. Failures raise ``Error`` (caption, text); a file that
does not open raises ``FileNotFoundError``, ``PermissionError`` or
``IsADirectoryError``, which are ``Error`` too; bad arguments raise
``ValueError`` naming the keyword; the kernel's warnings arrive as
``OrdwellWarning``. Every call releases the GIL while the kernel works.
"""
from ordwell._errors import Error, OrdwellWarning
from ordwell._errors import FileNotFoundError, IsADirectoryError, PermissionError  # noqa: A004 (not in __all__)
from ordwell._kernel import Image, __version__, read, write
from ordwell._header import Header
from ordwell import _operations
from ordwell._operations import Profile

Image.header = property(lambda self: Header(self.cards), doc=(
    "The FITS header's cards as a read-only mapping of keyword to value "
    "(ordwell.Header; .cards the cards in order); empty for other files."))

globals().update(_operations.FUNCTIONS)

# map, filter and the OSError kinds stay attributes (ordwell.map,
# ordwell.FileNotFoundError) but are not names a star import brings: it must
# never hide Python's own.
_BUILTIN = ("map", "filter", "FileNotFoundError", "IsADirectoryError", "PermissionError")
__all__ = ["Image", "Profile", "Error", "OrdwellWarning", "read", "write", "read_stack"] + [
    name for name in _operations.FUNCTIONS if name not in _BUILTIN]


def __getattr__(name):
    # read_stack lives with the batches and is brought in when first asked for,
    # so that importing ordwell imports neither it nor Dask.
    if name == "read_stack":
        from ordwell.batch import read_stack
        return read_stack
    raise AttributeError(f"module 'ordwell' has no attribute {name!r}")
