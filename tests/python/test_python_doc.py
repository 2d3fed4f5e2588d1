"""Every example in docs/python.md runs as it stands, and prints what its
comments say it prints."""
import os
import re
import subprocess
import sys

import numpy as np
import pytest

import ordwell
from conftest import BUILD, pattern

DOC = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "python.md")


def examples():
    with open(DOC) as f:
        return re.findall(r"```python\n(.*?)```", f.read(), re.S)


def expected_lines(code):
    """The comments after print(...) calls, which are what they print (a quoted
    comment is an illustration, not a promise: timings vary)."""
    return [m.group(1).strip() for m in re.finditer(r"^\s*print\(.*\)\s+#\s*(.*)$", code, re.M)
            if not m.group(1).strip().startswith('"')]


def fits_file(cards, width=32, height=16):
    """A small 8-bit FITS file with cards of its own after the structural ones."""
    header = ["SIMPLE  =                    T", "BITPIX  =                    8", "NAXIS   =                    2",
              f"NAXIS1  = {width:20d}", f"NAXIS2  = {height:20d}"] + cards + ["END"]
    text = "".join(card.ljust(80) for card in header).encode("ascii")
    data = pattern(width, height, 3).tobytes()
    pad = lambda b, fill: b + fill * (-len(b) % 2880)
    return pad(text, b" ") + pad(data, b"\0")


def run(code, cwd):
    done = subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True, timeout=600,
                          env=dict(os.environ, PYTHONPATH=os.path.join(BUILD, "python")))
    assert done.returncode == 0, f"{code}\n---\n{done.stderr}"
    return done.stdout


def test_every_example_in_the_python_guide_runs(tmp_path):
    for module in ("cv2", "PIL", "dask", "distributed"):
        pytest.importorskip(module, reason=f"{module} is not installed for /usr/bin/python3")
    ordwell.write(ordwell.Image(pattern(640, 480, 1)), tmp_path / "night.fts")
    (tmp_path / "m31.fits").write_bytes(fits_file(["EXPTIME =                 30.5", "OBJECT  = 'M31     '"]))
    (tmp_path / "night").mkdir()
    for i in range(4):
        ordwell.write(ordwell.Image(pattern(64, 48, 10 + i)), tmp_path / "night" / f"frame{i}.fts")
    blocks = examples()
    assert len(blocks) >= 8
    # The examples follow one another in one session, as a reader types them;
    # one that starts a local cluster is a script of its own (its workers
    # import it again).
    session = [b for b in blocks if "__main__" not in b]
    scripts = [b for b in blocks if "__main__" in b]
    assert scripts, "the batch example"
    printed = run("\n".join(session), tmp_path)
    for line in expected_lines("\n".join(session)):
        assert line in printed, (line, printed)
    assert (tmp_path / "night.png").exists() and (tmp_path / "marked.png").exists()
    assert ordwell.read(tmp_path / "m31-median.fits").header["HISTORY"][-1] == "ordwell filter median"
    for script in scripts:
        out = run(script, tmp_path)
        assert out.startswith("4 done, 0 failed in "), out
        assert sorted(os.listdir(tmp_path / "out")) == [f"frame{i}.fts" for i in range(4)]
        cleaned = ordwell.read(tmp_path / "out" / "frame0.fts")
        assert np.array_equal(cleaned.pixels, ordwell.filter(tmp_path / "night" / "frame0.fts", "median").pixels)
