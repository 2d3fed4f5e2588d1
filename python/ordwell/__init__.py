"""Ordwell's image kernel from Python.

``read`` gives an ``Image`` whose ``pixels`` (uint8, rows x columns), ``lut``
and ``palette`` (256 x 3) are views of the kernel's own memory, and whose
``header`` holds a FITS file's cards (``Header``, keyword to value); every
operation of the command line is a function of the same name that gives the
command line's result (each made from the kernel's operation table: see
``help(ordwell.filter)``). Failures raise ``Error`` (caption, text); the
kernel's warnings arrive as ``OrdwellWarning``. Image arguments may also be
arrays or paths. Every call releases the GIL while the kernel works.
"""
from ordwell._errors import Error, OrdwellWarning
from ordwell._kernel import Image, __version__, read, write
from ordwell._header import Header
from ordwell import _operations

Image.header = property(lambda self: Header(self.cards), doc=(
    "The FITS header's cards as a read-only mapping of keyword to value "
    "(ordwell.Header; .cards the cards in order); empty for other files."))

globals().update(_operations.FUNCTIONS)

# map and filter stay attributes (ordwell.map, ordwell.filter) but not names
# a star import brings: it must never hide Python's own.
__all__ = ["Image", "Error", "OrdwellWarning", "read", "write", "read_stack"] + [
    name for name in _operations.FUNCTIONS if name not in ("map", "filter")]


def __getattr__(name):
    # read_stack lives with the batches and is brought in when first asked for,
    # so that importing ordwell imports neither it nor Dask.
    if name == "read_stack":
        from ordwell.batch import read_stack
        return read_stack
    raise AttributeError(f"module 'ordwell' has no attribute {name!r}")
