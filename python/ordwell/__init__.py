"""Ordwell's image kernel from Python.

``read`` gives an ``Image`` whose ``pixels`` (uint8, rows x columns), ``lut``
and ``palette`` (256 x 3) are views of the kernel's own memory; every
operation of the command line is a function of the same name that gives the
command line's result. Failures raise ``Error`` (caption, text); the kernel's
warnings arrive as ``OrdwellWarning``. Image arguments may also be paths.
"""
from ordwell._errors import Error, OrdwellWarning
from ordwell._kernel import (Image, read, write, mirror, flip, rotate_left, rotate_right, scale,
                             reduce, filter, combine, histogram, map, profile, render)

__all__ = ["Image", "Error", "OrdwellWarning", "read", "write", "mirror", "flip", "rotate_left",
           "rotate_right", "scale", "reduce", "filter", "combine", "histogram", "map", "profile",
           "render"]
