"""``image.header``: the FITS header an image keeps, as a read-only mapping.

The kernel keeps every card of the header the image was read from, as it
stands in the file, then a HISTORY card for each operation run on the image
since (what a FITS file written from it carries besides its own structural
cards). This module gives them their values; the cards themselves are
``Header.cards``.
"""
from collections.abc import Mapping
import re

# Cards whose text is not a value: each keyword's texts are collected, in order.
COMMENTARY = ("COMMENT", "HISTORY", "")

_INT = re.compile(r"[+-]?[0-9]+\Z")
_FLOAT = re.compile(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([EeDd][+-]?[0-9]+)?\Z")


def _number(text):
    """A FITS number (an integer, or a real with E or Fortran's D), or None."""
    if _INT.match(text):
        return int(text)
    if _FLOAT.match(text):
        return float(text.replace("D", "E").replace("d", "e"))
    return None


def _quoted(text):
    """The string a value starting with a quote holds (a doubled quote is one),
    trailing blanks dropped as the standard has them; None without its end."""
    out = []
    at = 1
    while at < len(text):
        if text[at] == "'":
            if text[at + 1:at + 2] == "'":
                out.append("'")
                at += 2
                continue
            return "".join(out).rstrip(" ")
        out.append(text[at])
        at += 1
    return None


def _value(text):
    """The typed value of what follows a card's '='."""
    text = text.lstrip(" ")
    if text.startswith("'"):
        s = _quoted(text)
        if s is not None:
            return s
    plain = text.split("/", 1)[0].strip(" ")
    if not plain:
        return None
    if plain in ("T", "F"):
        return plain == "T"
    n = _number(plain)
    if n is not None:
        return n
    if plain.startswith("(") and plain.endswith(")"):
        parts = plain[1:-1].split(",")
        if len(parts) == 2:
            re_, im = _number(parts[0].strip(" ")), _number(parts[1].strip(" "))
            if re_ is not None and im is not None:
                return complex(re_, im)
    return plain  # a value no type fits, as it stands


def _parse(cards):
    values = {}
    last = None  # the keyword of the string before, which a CONTINUE goes on
    for card in cards:
        keyword = card[:8].rstrip(" ")
        if keyword in COMMENTARY:
            last = None
            text = card[8:].rstrip(" ")
            if keyword or text:
                values.setdefault(keyword, []).append(text)
            continue
        if keyword == "CONTINUE":
            # The long-string convention: a string ending in '&' goes on here.
            more = _value(card[8:])
            prior = values.get(last)
            if isinstance(prior, str) and prior.endswith("&") and isinstance(more, str):
                values[last] = prior[:-1] + more
            continue
        if card.startswith("HIERARCH ") and "=" in card:
            keyword, text = card[9:].split("=", 1)
            keyword = " ".join(keyword.split())
        elif card[8:9] == "=":
            text = card[9:]
        else:
            last = None
            continue  # no value: nothing to look up
        keyword = keyword.upper()
        # Only a quoted string goes on in CONTINUE cards, and only the first
        # card of a keyword holds its value.
        last = keyword if keyword not in values and text.lstrip(" ").startswith("'") else None
        if keyword not in values:
            values[keyword] = _value(text)
    return values


class Header(Mapping):
    """The FITS header an image keeps: keyword to value, read-only.

    Values as the cards write them: int, float, bool, complex, str (no quotes,
    trailing blanks dropped, a long string's CONTINUE cards joined), None for a
    card without a value; a keyword given twice has its first card's value.
    COMMENT, HISTORY and the blank keyword give lists of their texts.
    Keywords are looked up without regard to case; a HIERARCH card's keyword
    is the words after HIERARCH ("ESO DET CHIP"). ``cards`` holds the cards
    as 80-character strings, in order. Empty for an image read from any other
    kind of file.
    """

    __slots__ = ("_cards", "_values")

    def __init__(self, cards=()):
        self._cards = tuple(cards)
        self._values = _parse(self._cards)

    @property
    def cards(self):
        """The cards, 80 characters each, in order."""
        return self._cards

    def _key(self, key):
        if not isinstance(key, str):
            raise KeyError(key)
        key = key.upper()
        return " ".join(key[9:].split()) if key.startswith("HIERARCH ") else key

    def __getitem__(self, key):
        value = self._values[self._key(key)]
        return list(value) if isinstance(value, list) else value

    def __contains__(self, key):
        try:
            return self._key(key) in self._values
        except KeyError:
            return False

    def __iter__(self):
        return iter(self._values)

    def __len__(self):
        return len(self._values)

    def __repr__(self):
        return "Header(%r)" % ({k: self[k] for k in self},)
