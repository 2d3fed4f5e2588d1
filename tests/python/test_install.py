"""Installing as Python users do: pip into a virtual environment, a wheel and
a source distribution by python3 -m build, and cmake --install into a prefix
whose `ordwell batch` finds its own package wherever the prefix lies.

The pip and build cases drive the build tree's own CMake build (setup.py's
ORDWELL_BINARY_DIR), so they compile nothing the tree already has; they are
the slow ones, marked ``installs`` (``pytest -m "not installs"`` leaves them
out; not "slow", which astropy's pytest plugin skips unless --run-slow)."""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import zipfile

import numpy as np
import pytest

import ordwell
from conftest import BUILD, EXE, pattern

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PYTHON = "/usr/bin/python3"
SUFFIX = ".cpython-%d%d-x86_64-linux-gnu.so" % sys.version_info[:2]


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"^project\(Ordwell VERSION ([0-9.]+)", f.read(), re.MULTILINE).group(1)


def run(*args, **kwargs):
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)
    assert done.returncode == 0, f"{args}\n{done.stdout}\n{done.stderr}"
    return done.stdout


def build_env():
    return dict(os.environ, ORDWELL_BINARY_DIR=BUILD, ORDWELL_JOBS=os.environ.get("ORDWELL_JOBS", "4"))


def test_one_version_everywhere():
    version = project_version()
    assert ordwell.__version__ == version
    assert run(EXE, "--version") == f"ordwell {version}\n"
    with open(os.path.join(SOURCE, "docs", "ordwell.1")) as f:
        assert f'"Ordwell {version}"' in f.readline()


# What an installed package must do in its own interpreter: where it was
# imported from, its version by both ways (None without a dist-info, as
# cmake --install leaves it), and one operation's pixels.
PROBE = """
import importlib.metadata, json, sys
import numpy as np
import ordwell
image = ordwell.mirror(ordwell.Image(np.arange(35, dtype=np.uint8).reshape(5, 7)))
try:
    metadata = importlib.metadata.version("ordwell")
except importlib.metadata.PackageNotFoundError:
    metadata = None
print(json.dumps({"file": ordwell.__file__, "version": ordwell.__version__, "metadata": metadata,
                  "pixels": image.pixels.tolist(), "dask": "dask" in sys.modules}))
"""


@pytest.mark.installs
def test_pip_installs_into_a_venv(tmp_path):
    venv = tmp_path / "venv"
    run(PYTHON, "-m", "venv", "--system-site-packages", "--without-pip", venv)   # Debian's pip serves it
    python = venv / "bin" / "python"
    run(python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-deps", "-q", SOURCE,
        cwd=tmp_path, env=build_env())
    # Run from a folder of its own: nothing but the venv can give the package.
    got = json.loads(run(python, "-c", PROBE, cwd=tmp_path))
    assert got["file"].startswith(str(venv / "lib")), got["file"]
    assert got["version"] == got["metadata"] == project_version()
    assert got["pixels"] == np.arange(35).reshape(5, 7)[:, ::-1].tolist()
    assert not got["dask"]
    installed = os.path.dirname(got["file"])
    assert os.path.exists(os.path.join(installed, "_kernel" + SUFFIX))
    assert os.path.exists(os.path.join(installed, "__init__.pyi"))
    assert glob.glob(str(venv / "lib" / "python3*" / "site-packages" / "ordwell-*.dist-info" / "RECORD"))
    run(python, "-m", "pip", "uninstall", "-y", "-q", "ordwell", cwd=tmp_path)
    assert not os.path.exists(installed)


def tracked_files():
    """The checkout's files a source distribution must carry (all but the
    hidden ones), or None outside a git checkout."""
    try:
        names = subprocess.run(["git", "-C", SOURCE, "ls-files"], capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError):
        return None
    return {n for n in names.stdout.splitlines() if not any(part.startswith(".") for part in n.split("/"))}


@pytest.mark.installs
def test_build_gives_a_wheel_and_a_complete_sdist(tmp_path):
    pytest.importorskip("build", reason="python3 -m build needs Debian's python3-build")
    out = tmp_path / "dist"
    run(PYTHON, "-m", "build", "--no-isolation", "--wheel", "--outdir", out, SOURCE, cwd=tmp_path, env=build_env())
    run(PYTHON, "-m", "build", "--no-isolation", "--sdist", "--outdir", out, SOURCE, cwd=tmp_path, env=build_env())
    version = project_version()
    wheel, = glob.glob(str(out / f"ordwell-{version}-cp3*-linux_x86_64.whl"))
    with zipfile.ZipFile(wheel) as z:
        names = set(z.namelist())
        metadata = z.read(f"ordwell-{version}.dist-info/METADATA").decode()
    python_files = {os.path.basename(p) for p in glob.glob(os.path.join(SOURCE, "python", "ordwell", "*.py*"))}
    assert {f"ordwell/{n}" for n in python_files} | {f"ordwell/_kernel{SUFFIX}"} <= names
    assert f"\nVersion: {version}\n" in metadata
    # The sdist builds a wheel only when it holds every folder the CMake project reads.
    with tarfile.open(out / f"ordwell-{version}.tar.gz") as t:
        members = {m.name.split("/", 1)[1] for m in t.getmembers() if m.isfile() and "/" in m.name}
    tracked = tracked_files()
    if tracked is None:
        pytest.skip("not a git checkout: the sdist's list is not compared")
    assert tracked <= members, sorted(tracked - members)[:20]


def test_cmake_install_anywhere_runs_the_installed_batch(tmp_path):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        folder = re.search(r"^ORDWELL_PYTHON_INSTALL_DIR:\w+=(.*)$", f.read(), re.MULTILINE)
    if folder and os.path.isabs(folder.group(1)):
        pytest.skip(f"the package is installed to {folder.group(1)}, outside any prefix")
    prefix = tmp_path / "prefix"
    run("cmake", "--install", BUILD, "--prefix", prefix)
    # The whole installation moved elsewhere still finds its package.
    moved = tmp_path / "moved"
    os.rename(prefix, moved)
    package, = glob.glob(str(moved / "lib" / "python3*" / "dist-packages" / "ordwell" / "__init__.py"))
    package = os.path.dirname(package)
    assert os.path.exists(os.path.join(package, "_kernel" + SUFFIX))
    # A package that stands in the way on PYTHONPATH is never the one run.
    decoy = tmp_path / "decoy" / "ordwell"
    decoy.mkdir(parents=True)
    (decoy / "__init__.py").write_text("raise SystemExit('the decoy ordwell was imported')\n")
    work = tmp_path / "work"
    work.mkdir()
    frame = pattern(30, 20, 3)
    ordwell.write(ordwell.Image(frame), work / "a.pgm")
    env = dict(os.environ, PYTHONPATH=str(decoy.parent), HOME=str(work), XDG_CONFIG_HOME=str(work / ".config"))
    out = run(moved / "bin" / "ordwell", "batch", "mirror", "--workers", "1", "--worker-threads", "1",
              "--out", "out", "a.pgm", cwd=work, env=env)
    assert out.startswith("1 done, 0 failed")
    assert (ordwell.read(work / "out" / "a.pgm").pixels == frame[:, ::-1]).all()
    got = json.loads(run(PYTHON, "-c", PROBE, cwd=work, env=dict(os.environ, PYTHONPATH=os.path.dirname(package))))
    assert got["file"] == os.path.join(package, "__init__.py") and got["version"] == project_version()
