"""The kernel's message boxes as Python sees them."""


class _Message:
    """A message box's caption and text, kept through pickling (Dask moves them)."""

    def __init__(self, caption, text=None):
        if text is None:   # made from one message, as the warnings machinery may
            caption, text = "", caption
        super().__init__(f"{caption}: {text}")
        self.caption = caption
        self.text = text

    def __reduce__(self):
        return (type(self), (self.caption, self.text))


class Error(_Message, Exception):
    """A failure the kernel reported with a message box: its caption and text."""


class OrdwellWarning(_Message, UserWarning):
    """A warning box of the kernel (a truncation, a colour reduction...)."""
