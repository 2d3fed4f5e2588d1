"""The extension ordwell._kernel for setuptools, built by the project's CMake
build: its target ordwell_python in the build tree build/ (or the tree
ORDWELL_BINARY_DIR names), configured as tools/run.sh configures it when it is
not there yet, so an install after a build, or a second install, compiles only
what changed. ORDWELL_JOBS sets the build's parallel jobs."""
import os
import re
import shutil
import subprocess
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.abspath(os.environ.get("ORDWELL_BINARY_DIR") or os.path.join(ROOT, "build"))


def project_version():
    """The one version: CMakeLists.txt's project(Ordwell VERSION ...)."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(Ordwell VERSION ([0-9][0-9.]*)", f.read(), re.MULTILINE)
    if not found:
        raise RuntimeError("CMakeLists.txt has no project(Ordwell VERSION ...)")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cache = os.path.join(TREE, "CMakeCache.txt")
        if not os.path.exists(cache):
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            subprocess.run(["cmake", "-S", ROOT, "-B", TREE, *generator, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                           check=True)
        with open(cache, encoding="utf-8", errors="replace") as f:
            home = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", f.read(), re.MULTILINE)
        if home and os.path.realpath(home.group(1)) != os.path.realpath(ROOT):
            raise RuntimeError(f"the CMake tree {TREE} builds the sources in {home.group(1)}, not {ROOT}: "
                               f"name another with ORDWELL_BINARY_DIR")
        jobs = ["-j", os.environ["ORDWELL_JOBS"]] if os.environ.get("ORDWELL_JOBS") else []
        subprocess.run(["cmake", "--build", TREE, "--target", "ordwell_python", *jobs], check=True)
        suffix = sysconfig.get_config_var("EXT_SUFFIX")
        built = os.path.join(TREE, "python", "ordwell", "_kernel" + suffix)
        if not os.path.exists(built):
            raise RuntimeError(f"{built} was not built: the CMake tree {TREE} builds the module for another "
                               f"Python (its Python3_EXECUTABLE); install with that interpreter")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        # The build tree keeps its debugging information; the installed copy
        # is a third of the size without it.
        if shutil.which("objcopy"):
            subprocess.run(["objcopy", "--strip-debug", built, target], check=True)
        else:
            shutil.copyfile(built, target)


# setuptools' own work files go in a folder of the CMake tree, not beside it.
WORK = os.path.join(TREE, "setuptools")
os.makedirs(WORK, exist_ok=True)

setup(
    version=project_version(),
    package_dir={"": "python"},
    packages=["ordwell"],
    package_data={"ordwell": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("ordwell._kernel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": WORK}, "egg_info": {"egg_base": WORK}},
)
