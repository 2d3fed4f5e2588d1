"""A FITS file's header through Ordwell: the cards kept as read (info --cards,
image.header), carried through operations and written back after the
writer's own structural cards, with a HISTORY card for each operation, as
astropy reads them back."""
import pickle
from pathlib import Path

import numpy as np
import pytest

import ordwell
from conftest import pattern, run_cli

fits = pytest.importorskip("astropy.io.fits", reason="astropy (Debian python3-astropy) is not installed")

STRUCTURAL = ["SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2"]


def header_cards(header):
    """A header's cards as 80-character strings, END left out."""
    text = header.tostring()
    cards = [text[i:i + 80] for i in range(0, len(text), 80)]
    return cards[:next(i for i, c in enumerate(cards) if c.startswith("END     "))]


def astropy_file(path):
    """Unsigned 16-bit samples (BZERO 32768, BSCALE 1), a value of every type,
    a long string, a HIERARCH keyword, COMMENT and HISTORY, and more cards
    than one header record holds."""
    data = (np.arange(12 * 9, dtype=np.uint32).reshape(9, 12) * 601 % 65536).astype(np.uint16)
    hdu = fits.PrimaryHDU(data)
    h = hdu.header
    h["OBJECT"] = ("M31 'core'", "the target, with quotes")
    h["EXPTIME"] = (30.5, "seconds")
    h["NCOMBINE"] = 7
    h["OFFSET"] = -12
    h["TINY"] = 1.25e-30
    h["FLAT"] = True
    h["DARK"] = False
    h["EMPTY"] = ""
    h["LONGSTR"] = "a long value " * 9
    h["HIERARCH ESO DET CHIP NAME"] = "CCD 1"
    h["COMMENT"] = "first comment"
    h["COMMENT"] = "second comment"
    for k in range(30):
        h["HISTORY"] = "step %d of the pipeline" % k
    hdu.writeto(path, overwrite=True)
    return data


def test_the_cards_read_are_the_files_and_header_types_them_as_astropy_does(workdir):
    astropy_file("a.fits")
    with fits.open("a.fits") as f:
        theirs = f[0].header
        cards = header_cards(theirs)
        image = ordwell.read("a.fits")
    assert len(cards) > 36 and image.header.cards == tuple(cards)
    status, out, err = run_cli("info", "a.fits", "--cards")
    assert (status, err) == (0, "")
    assert out.decode().splitlines() == [c.rstrip() for c in cards]

    header = image.header
    for keyword in theirs:
        if keyword in ("COMMENT", "HISTORY"):
            assert header[keyword] == list(theirs[keyword]), keyword
            continue
        value = header[keyword.lower()]   # looked up without regard to case
        assert value == theirs[keyword] and type(value) is type(theirs[keyword]), keyword
    assert header["HIERARCH ESO DET CHIP NAME"] == header["ESO DET CHIP NAME"] == "CCD 1"
    assert header["LONGSTR"] == ("a long value " * 9).rstrip()
    with pytest.raises(TypeError):
        header["OBJECT"] = "elsewhere"   # read-only
    with pytest.raises(KeyError):
        header["NOSUCH"]


def test_a_filtered_file_is_written_with_the_source_cards_and_a_history_card(workdir):
    astropy_file("a.fits")
    with fits.open("a.fits") as f:
        source = header_cards(f[0].header)
    assert run_cli("filter", "a.fits", "cli.fits", "median")[0] == 0
    image = ordwell.filter(ordwell.read("a.fits"), "median")
    ordwell.write(image, "py.fits")
    assert run_cli("batch", "filter", "median", "--out", "batch", "a.fits")[0] == 0
    # Every front end's result is the same file.
    assert Path("cli.fits").read_bytes() == Path("py.fits").read_bytes() == Path("batch/a.fits").read_bytes()

    with fits.open("py.fits") as f:
        f.verify("exception")
        header, data = f[0].header, f[0].data
        written = header_cards(header)
    assert header["BITPIX"] == 8 and (header["NAXIS1"], header["NAXIS2"]) == (12, 9)
    assert "BZERO" not in header and "BSCALE" not in header and "EXTEND" not in header
    assert data.dtype == np.uint8 and (data == image.pixels).all()   # the pixel values, no offset
    kept = [c for c in source if c[:8].rstrip() not in STRUCTURAL + ["EXTEND", "BZERO", "BSCALE"]]
    assert [c[:8].rstrip() for c in written[:5]] == STRUCTURAL
    assert written[5:-1] == kept
    assert written[-1].rstrip() == "HISTORY ordwell filter median"

    # Read back by Ordwell, the written cards are the image's own.
    assert ordwell.read("py.fits").header.cards == tuple(written)


def test_each_operation_adds_its_history_card_in_order_and_copies_keep_the_cards(workdir):
    astropy_file("a.fits")
    source = ordwell.read("a.fits")
    chain = ordwell.scale(ordwell.rotate_left(ordwell.filter(source, "sobel", rect=(1, 1, 8, 6))), 20, 10,
                          keep_aspect=True)
    chain = ordwell.combine("xor", ordwell.map(chain, stretch=(10, 200), gamma=0.75, invert=True), source)
    added = chain.header["HISTORY"][len(source.header["HISTORY"]):]
    assert added == ["ordwell filter sobel --rect 1,1,8,6", "ordwell rotate-left",
                     "ordwell scale 20 10 --keep-aspect", "ordwell map --stretch 10,200 --gamma 0.75 --invert",
                     "ordwell combine xor"]
    assert source.header["HISTORY"] == ["step %d of the pipeline" % k for k in range(30)]   # the source unchanged
    for copy in (source.copy(), pickle.loads(pickle.dumps(source))):
        assert copy.header.cards == source.header.cards
    # The command line's chain says the same.
    assert run_cli("rotate-left", "a.fits", "r.fits")[0] == 0
    assert run_cli("reduce", "r.fits", "rr.fits", "1")[0] == 0
    with fits.open("rr.fits") as f:
        assert list(f[0].header["HISTORY"])[-2:] == ["ordwell rotate-left", "ordwell reduce 1"]


def test_a_long_history_text_folds_into_several_cards(workdir):
    ordwell.write(ordwell.Image(pattern(8, 6, 1)), "a.png")
    kernel = "kernel=" + ",".join(["-30000"] * 9) + "/-30000"
    assert run_cli("filter", "a.png", "k.fits", kernel, "--rect", "1,1,5,5")[0] == 0
    with fits.open("k.fits") as f:
        f.verify("exception")
        history = list(f[0].header["HISTORY"])
    # At a blank where one falls within a card's 72 characters, else at the 72nd.
    text = "ordwell filter " + kernel + " --rect 1,1,5,5"
    assert history == ["ordwell filter", text[15:87], text[87:]] and len(text[15:87]) == 72


def test_other_sources_write_only_structural_cards_and_history(workdir):
    ordwell.write(ordwell.Image(pattern(10, 7, 2)), "a.png")
    image = ordwell.read("a.png")
    assert image.header.cards == () and len(image.header) == 0
    assert ordwell.Image(pattern(4, 3, 3)).header.cards == ()
    assert run_cli("filter", "a.png", "f.fits", "median")[0] == 0
    assert run_cli("convert", "a.png", "c.fits")[0] == 0   # convert does nothing to the image: no history
    for name, history in (("f.fits", ["HISTORY ordwell filter median"]), ("c.fits", [])):
        with fits.open(name) as f:
            f.verify("exception")
            assert [c[:8].rstrip() for c in header_cards(f[0].header)] == STRUCTURAL + ["HISTORY"] * len(history)
            assert [c.rstrip() for c in header_cards(f[0].header)[5:]] == history


def card(text):
    return text.encode("latin-1").ljust(80, b" ")


def test_cards_of_damaged_text_are_read_as_they_stand_but_never_written(workdir):
    # cfitsio reads this header (its values mended in its own copy); the
    # image keeps the cards as the file has them, and the writer leaves out a
    # keyword of other characters, a value that is neither text nor a number,
    # and the CONTINUE of a card left out, so astropy reads the file cleanly.
    cards = [
        card("SIMPLE  =                    T"), card("BITPIX  =                    8"),
        card("NAXIS   =                    2"), card("NAXIS1  =                    4"),
        card("NAXIS2  =                    3"), card("OBJECT  = 'M31     '"),
        card("DOME    = open&"), card("CONTINUE  ' and dry'"), card("lower   =                    1"),
        card("TWO WORD=                    2"), card("AIRMASS =                 1.25"), card("END"),
    ]
    with open("d.fts", "wb") as f:
        f.write(b"".join(cards).ljust(2880, b" ") + bytes(range(12)).ljust(2880, b"\0"))
    status, out, err = run_cli("info", "d.fts", "--cards")
    assert (status, err) == (0, "")
    assert out.decode().splitlines() == [c.decode().rstrip() for c in cards[:-1]]
    image = ordwell.read("d.fts")
    assert image.header["DOME"] == "open&" and image.header["AIRMASS"] == 1.25
    ordwell.write(image, "w.fits")
    with fits.open("w.fits") as f:
        f.verify("exception")
        written = [c.rstrip() for c in header_cards(f[0].header)]
        assert (f[0].data == np.arange(12).reshape(3, 4)).all()
    assert written[5:] == ["OBJECT  = 'M31     '", "AIRMASS =                 1.25"]
