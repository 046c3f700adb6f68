"""Builds the Python package ptiolite with the project's CMake build: the library, the native
module and the package laid out as cmake --install lays them out, with the library beside the
module, which finds it there. The metadata is in pyproject.toml.

Build folder: build/python-package, or the folder named by PTIOLITE_BUILD_BASE. Compiler jobs:
CMAKE_BUILD_PARALLEL_LEVEL, as for any CMake build."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

ROOT = pathlib.Path(__file__).resolve().parent
BUILD_BASE = os.environ.get("PTIOLITE_BUILD_BASE", str(ROOT / "build" / "python-package"))
# setuptools writes the package's metadata there too, out of the source tree.
os.makedirs(BUILD_BASE, exist_ok=True)


def project_version():
    """The version of the CMake project, the one the library and qdrinfo carry."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(PtIOLite VERSION ([0-9.]+)", text).group(1)


VERSION = project_version()


class BuildWithCMake(build_py):
    """Lays the package out as the CMake build installs it, beside the Python sources."""

    def run(self):
        super().run()
        cmake_build = pathlib.Path(BUILD_BASE) / "cmake"
        staged = pathlib.Path(BUILD_BASE) / "staged"
        configure = ["cmake", "-S", str(ROOT), "-B", str(cmake_build),
                     "-DCMAKE_BUILD_TYPE=Release", "-DPTIOLITE_BUILD_TESTS=OFF",
                     "-DPTIOLITE_BUILD_TOOLS=ON", "-DPTIOLITE_BUILD_PYTHON=ON",
                     f"-DPython_EXECUTABLE={sys.executable}",
                     # The library in the package's own folder, where the module's run path
                     # ($ORIGIN) finds it.
                     "-DCMAKE_INSTALL_LIBDIR=ptiolite",
                     # A text, so that CMake does not make the folder absolute.
                     "-DPTIOLITE_PYTHON_INSTALL_DIR:STRING=."]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(cmake_build)], check=True)
        shutil.rmtree(staged, ignore_errors=True)
        subprocess.run(["cmake", "--install", str(cmake_build), "--prefix", str(staged)],
                       check=True)

        package = pathlib.Path(self.build_lib) / "ptiolite"
        for path in (staged / "ptiolite").iterdir():
            # The package takes the module, its Python files and the library; the library's
            # CMake and pkg-config files serve C and C++ hosts. A wheel holds no links: the
            # library goes in once, by the name the module needs.
            if path.is_dir() or path.name in ("libptiolite.so", f"libptiolite.so.{VERSION}"):
                continue
            shutil.copyfile(path, package / path.name)
            shutil.copymode(path, package / path.name)


class BinaryDistribution(Distribution):
    """A distribution with a native module: its wheel is for this platform and interpreter."""

    def has_ext_modules(self):
        return True


setup(
    version=VERSION,
    cmdclass={"build_py": BuildWithCMake},
    distclass=BinaryDistribution,
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
)
