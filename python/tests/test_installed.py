"""The installed package: cmake --install puts it below the prefix, where it finds the installed
library and nothing of the build tree."""
import os
import subprocess
import sys

from conftest import sample


def test_the_installed_package_answers(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ["PTIOLITE_CMAKE"], "--install", os.environ["PTIOLITE_BUILD_DIR"],
                    "--prefix", str(prefix)], check=True, capture_output=True)
    package = prefix / os.environ["PTIOLITE_PYTHON_INSTALL_DIR"]
    script = ("import ptiolite, sys; print(ptiolite.__file__); "
              "print(ptiolite.forgemont_version(sys.argv[1]).text)")
    done = subprocess.run([sys.executable, "-c", script, str(sample("forgemont"))],
                          env=dict(os.environ, PYTHONPATH=str(package)), cwd=tmp_path,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [str(package / "ptiolite" / "__init__.py"),
                                        "12.3.0.0007"]
    # The library it loaded is the installed one.
    native = next((package / "ptiolite").glob("_ptiolite*.so"))
    runpath = subprocess.run(["readelf", "-d", str(native)], capture_output=True,
                             text=True, check=True).stdout
    assert "RUNPATH" in runpath and os.environ["PTIOLITE_BUILD_DIR"] not in runpath
