"""What the Python module's tests share: the sample drawings, qdrinfo and qdrmake of the same
build (named by the environment that CTest sets), and drawings written on the fly."""
import json
import os
import pathlib
import subprocess
import sys

import pytest

from line_schema import check_line

# What CTest tells the suites about the build (python/tests/CMakeLists.txt). Run otherwise, for
# instance as a bare pytest in the source tree, every suite is skipped with the reason, before it
# imports the package that it would not find.
BUILD_VARIABLES = ("PTIOLITE_SAMPLES", "PTIOLITE_QDRINFO", "PTIOLITE_QDRMAKE", "PTIOLITE_CMAKE",
                   "PTIOLITE_BUILD_DIR", "PTIOLITE_PYTHON_INSTALL_DIR")
MISSING = [name for name in BUILD_VARIABLES if name not in os.environ]

if MISSING:
    class _NotRunByCTest(pytest.Module):
        def collect(self):
            pytest.skip(f"not run by CTest ({', '.join(MISSING)} unset): run the suites with "
                        "'ctest --preset linux -L python'")

    def pytest_pycollect_makemodule(module_path, parent):
        return _NotRunByCTest.from_parent(parent, path=module_path)

SAMPLES = pathlib.Path(os.environ.get("PTIOLITE_SAMPLES", "."))
QDRINFO = os.environ.get("PTIOLITE_QDRINFO")
QDRMAKE = os.environ.get("PTIOLITE_QDRMAKE")
SAMPLE_NAMES = ["damaged", "forgemont", "marlin", "older"]


def sample(name):
    return SAMPLES / f"{name}.qdr"


def run_qdrinfo(*arguments, cwd=None):
    """qdrinfo --json --all with the arguments: its standard output and error, and exit status."""
    done = subprocess.run([QDRINFO, "--json", "--all", *arguments], capture_output=True, cwd=cwd)
    assert done.returncode in (0, 1), done.stderr
    return done


def qdrinfo_lines(*arguments, cwd=None):
    """The JSON lines (without line breaks) that qdrinfo --json --all writes for the arguments,
    each checked against the line's schema."""
    return [check_line(line)
            for line in run_qdrinfo(*arguments, cwd=cwd).stdout.decode().splitlines()]


def run_module(*arguments, cwd=None, env=None):
    """python3 -m ptiolite with the arguments, from this interpreter and environment."""
    return subprocess.run([sys.executable, "-m", "ptiolite", *arguments], capture_output=True,
                          cwd=cwd, env=env)


def make_drawings(folder, descriptions, count=None):
    """Writes a drawing for each description (a dict, as in samples/*.json, keyed by its stem)
    into folder, or count numbered copies of each; returns the folder."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    paths = []
    for stem, description in descriptions.items():
        path = folder / f"{stem}.json"
        path.write_text(json.dumps(description))
        paths.append(str(path))
    command = [QDRMAKE, "-o", str(folder), *paths]
    if count is not None:
        command += ["-n", str(count)]
    subprocess.run(command, check=True)
    for path in paths:
        os.remove(path)
    return folder


def copy_samples(folder, count, names=SAMPLE_NAMES):
    """count numbered copies of the sample drawings named (all by default) in folder."""
    subprocess.run([QDRMAKE, "-o", str(folder), "-n", str(count),
                    *(str(SAMPLES / f"{name}.json") for name in names)], check=True)
    return pathlib.Path(folder)


@pytest.fixture(scope="session")
def vault(tmp_path_factory):
    """2,000 drawings in nested folders (copies of the samples), with a file of another type
    beside them that a scan leaves out."""
    root = tmp_path_factory.mktemp("vault")
    copy_samples(root / "north", 300)
    copy_samples(root / "south" / "deep", 200)
    (root / "south" / "notes.txt").write_text("not a drawing")
    return root
