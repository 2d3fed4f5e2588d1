"""The build tree's package and executable for the Python tests.

ORDWELL_BINARY_DIR names the build tree (default: build/ at the top)."""
import os
import subprocess
import sys

import numpy as np
import pytest

BUILD = os.environ.get("ORDWELL_BINARY_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "build")
BUILD = os.path.abspath(BUILD)
EXE = os.path.join(BUILD, "ordwell")
sys.path.insert(0, os.path.join(BUILD, "python"))

import ordwell  # noqa: E402


def run_cli(*args, cwd=None):
    """The command line's run: (exit status, stdout bytes, stderr text)."""
    done = subprocess.run([EXE, *map(str, args)], cwd=cwd, capture_output=True)
    return done.returncode, done.stdout, done.stderr.decode()


def pattern(width, height, seed):
    """A picture with edges, gradients and noise: every operator changes it somewhere."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    pixels = (x * 3 + y * 5 + rng.integers(0, 40, (height, width))) % 256
    pixels[height // 3: height // 2, width // 4: width // 2] = 250
    return pixels.astype(np.uint8)


def palette_image(width, height, seed):
    image = ordwell.Image(pattern(width, height, seed))
    ramp = np.arange(256, dtype=np.uint8)
    lut = np.stack([ramp, 255 - ramp, (ramp * 7) % 256], axis=1)
    image.lut = lut
    image.palette = lut
    image.color = True
    return image


@pytest.fixture
def workdir(tmp_path, monkeypatch):
    # Both sides read "oxl.ini" from the current directory: the same one.
    monkeypatch.chdir(tmp_path)
    return tmp_path
