"""The Python package as Python installs it: pip builds it from pyproject.toml over the CMake
build, without build isolation and without any package index, into a folder of the test's own;
the installed package answers as qdrinfo does, carries its version, its stubs and its
docstrings, and mypy checks a typed host against the stubs."""
import argparse
import json
import os
import pathlib
import re
import subprocess

from packaging import HERE, build_python, fresh, run

ROOT = HERE.parent.parent
HOSTS = HERE / "python"


def project_version():
    return re.search(r"project\(PtIOLite VERSION ([0-9.]+)",
                     (ROOT / "CMakeLists.txt").read_text()).group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("build-dir", "qdrinfo", "samples", "work"):
        parser.add_argument(f"--{option}", required=True)
    arguments = parser.parse_args()
    python = build_python(arguments.build_dir)
    work = fresh(arguments.work)
    site = work / "site"
    # No registry: everything the build needs is the system's.
    environment = dict(os.environ, PTIOLITE_BUILD_BASE=str(work / "build"), PIP_NO_INDEX="1",
                       PIP_DISABLE_PIP_VERSION_CHECK="1", TZ="UTC")
    # The build runs beside the other tests: a few compilers at once, unless told.
    environment.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 4)))
    run([python, "-m", "pip", "install", "--no-build-isolation", "--no-deps", "--no-index",
         "--target", site, ROOT], env=environment, cwd=ROOT)
    package = site / "ptiolite"
    for name in ("py.typed", "_ptiolite.pyi", "_version.py", "libptiolite.so.1"):
        if not (package / name).is_file():
            raise AssertionError(f"the installed package lacks {name}: "
                                 f"{sorted(p.name for p in package.iterdir())}")
    if not list(site.glob("ptiolite-*.dist-info")):
        raise AssertionError("pip installed no distribution metadata")

    # The installed package, alone: its library is the one beside it.
    sample = str(pathlib.Path(arguments.samples) / "forgemont.qdr")
    installed = dict(environment, PYTHONPATH=str(site))
    installed.pop("LD_LIBRARY_PATH", None)
    script = ("import json, ptiolite, sys; print(ptiolite.__file__); print(ptiolite.__version__); "
              "print(ptiolite.json_line(ptiolite.facts(sys.argv[1])))")
    said = run([python, "-c", script, sample], env=installed, cwd=work).splitlines()
    qdrinfo = subprocess.run([arguments.qdrinfo, "--json", "--all", sample], env=environment,
                             capture_output=True, text=True).stdout.splitlines()
    if said != [str(package / "__init__.py"), project_version(), *qdrinfo]:
        raise AssertionError(f"the installed package says {said}, qdrinfo {qdrinfo}")

    # help(ptiolite) shows the package's and every public function's docstring.
    shown = run([python, "-c", "import pydoc, ptiolite; print(pydoc.render_doc(ptiolite, "
                 "renderer=pydoc.plaintext))"], env=installed, cwd=work)
    check_help(shown, python, installed, work)

    # The typed host passes mypy --strict; each fault of the other is found, and nothing else.
    mypy = [python, "-m", "mypy", "--strict", "--follow-imports=silent", "--no-incremental",
            "--cache-dir", str(work / "mypy-cache")]
    checking = dict(installed, MYPYPATH=str(site))
    run(mypy + [HOSTS / "typed_host.py"], env=checking, cwd=work)
    run([python, HOSTS / "typed_host.py", sample], env=installed, cwd=work)
    faults = HOSTS / "typed_host_faults.py"
    done = subprocess.run(mypy + [faults], env=checking, cwd=work, capture_output=True, text=True)
    found = sorted({int(line.split(":")[1]) for line in done.stdout.splitlines()
                    if ": error:" in line})
    marked = [number for number, line in enumerate(faults.read_text().splitlines(), 1)
              if "# fault" in line]
    if found != marked:
        raise AssertionError(f"mypy found errors on lines {found}, the faults are on {marked}:\n"
                             + done.stdout)


def check_help(shown, python, environment, work):
    names = json.loads(run([python, "-c", "import inspect, json, ptiolite; print(json.dumps("
                            "[n for n in ptiolite.__all__ if inspect.isroutine(getattr(ptiolite, n))]))"],
                           env=environment, cwd=work))
    for part in ("Cheap answers about QDR drawing files", "VERSION", "class ForgemontVersion",
                 "class Marlin"):
        if part not in shown:
            raise AssertionError(f"help(ptiolite) lacks {part!r}:\n" + shown)
    for name in names:
        # Each function with the first words of its docstring under its name.
        entry = re.search(rf"^    {name}\(.*\n((?:        .*\n)+)", shown, re.MULTILINE)
        if entry is None or not entry.group(1).strip():
            raise AssertionError(f"help(ptiolite) shows no docstring of {name}:\n" + shown)


if __name__ == "__main__":
    main()
