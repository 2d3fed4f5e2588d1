"""The kernel's messages as Python sees them.

A failure is ``Error`` and a warning ``OrdwellWarning``, each with ``caption``
and ``text``. The caption is the message's kind, "Error" or "Warning", the
same for every reader and operation (the desktop's boxes and the command
line's lines keep the captions they have always had); the text is the
kernel's own. A file that does not open raises the OSError Python raises for
it (``FileNotFoundError``, ``PermissionError``, ``IsADirectoryError``), which
is an ``Error`` too, with ``errno`` and ``filename`` (the path as given).
"""
import builtins
import errno as _errno
import os


class _Message:
    """A message's caption and text, kept through pickling (Dask moves them)."""

    def __init__(self, caption, text=None):
        if text is None:   # made from one message, as the warnings machinery may
            caption, text = "", caption
        super().__init__(f"{caption}: {text}")
        self.caption = caption
        self.text = text

    def __reduce__(self):
        return (type(self), (self.caption, self.text))


class Error(_Message, Exception):
    """A failure the kernel reported: its caption ("Error") and text."""


class OrdwellWarning(_Message, UserWarning):
    """A warning of the kernel (a side cut, a colour reduction, a file that ends early)."""


class _OpenError(Error):
    """A file that would not open: an OSError with errno and filename, and an Error."""

    def __init__(self, caption, text, errno, filename):
        OSError.__init__(self, errno, os.strerror(errno), filename)
        self.caption = caption
        self.text = text

    def __str__(self):
        return OSError.__str__(self)

    def __reduce__(self):
        return (type(self), (self.caption, self.text, self.errno, self.filename))


class FileNotFoundError(_OpenError, builtins.FileNotFoundError):
    """No file at the path (or a folder on the way is missing)."""


class PermissionError(_OpenError, builtins.PermissionError):
    """The file is there but may not be read (or written)."""


class IsADirectoryError(_OpenError, builtins.IsADirectoryError):
    """The path names a folder, not a file."""


CAPTIONS = {False: "Error", True: "Warning"}

# The kernel's status codes (kernel/status.h, StatusName) for a file that did
# not open, and the class and errno each raises.
_OPEN_FAILURES = {
    "not-found": (FileNotFoundError, _errno.ENOENT),
    "no-access": (PermissionError, _errno.EACCES),
    "is-directory": (IsADirectoryError, _errno.EISDIR),
}


def failure(code, text, filename=None):
    """The exception for a failure of status ``code`` (a StatusName) with the
    kernel's ``text``; ``filename`` the path the call was given, if any."""
    opened = _OPEN_FAILURES.get(code)
    if opened is not None and filename is not None:
        kind, number = opened
        return kind(CAPTIONS[False], text, number, filename)
    return Error(CAPTIONS[False], text)
