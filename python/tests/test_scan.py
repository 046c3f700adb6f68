"""scan() on the local thread pool and python3 -m ptiolite: the same files, order and lines as
qdrinfo --json --all -r."""
import os
import threading

import pytest

import ptiolite
from conftest import copy_samples, qdrinfo_lines, run_module, run_qdrinfo, sample


def lines(facts_dicts):
    return [ptiolite.json_line(facts) for facts in facts_dicts]


@pytest.fixture(scope="module")
def vault_arguments(vault, tmp_path_factory):
    """Folders, a file of another type named on its own, and a name that is missing."""
    missing = tmp_path_factory.mktemp("empty") / "missing.qdr"
    return [str(vault / "south"), str(vault / "south" / "notes.txt"), str(missing),
            str(vault)]


@pytest.mark.parametrize("jobs", [None, 1, 7])
def test_a_scan_lists_and_answers_as_qdrinfo(vault_arguments, jobs):
    assert lines(ptiolite.scan(vault_arguments, jobs=jobs)) == \
        qdrinfo_lines("-r", *vault_arguments)


def test_the_command_line_writes_what_qdrinfo_writes(vault_arguments):
    expected = run_qdrinfo("-r", *vault_arguments)
    done = run_module("--json", *vault_arguments)
    assert done.returncode == expected.returncode == 1
    assert done.stdout == expected.stdout
    assert done.stderr.decode().replace("ptiolite: ", "qdrinfo: ") == expected.stderr.decode()


def test_a_scan_of_drawings_only_succeeds(tmp_path):
    folder = str(copy_samples(tmp_path, 3, ["forgemont", "marlin"]))
    done = run_module(folder)
    assert done.returncode == 0, done.stderr
    assert done.stdout.decode().splitlines() == qdrinfo_lines("-r", folder)
    assert done.stderr == b"ptiolite: 6 files: 6 read (3 Forgemont, 3 Marlin, 0 not drawings), " \
                          b"0 unreadable\n"


@pytest.mark.parametrize("arguments", [[], ["-j", "0"], ["--jobs", "x", "."], ["--what", "."]])
def test_command_line_errors(arguments):
    done = run_module(*arguments)
    assert done.returncode == 2 and b"usage:" in done.stderr and done.stdout == b""


def test_one_path_and_any_iterable(vault):
    path = str(sample("forgemont"))
    assert lines(ptiolite.scan(path)) == qdrinfo_lines(path)
    folders = (vault / name for name in ["south", "north"])
    assert lines(ptiolite.scan(folders)) == qdrinfo_lines("-r", str(vault / "south"),
                                                          str(vault / "north"))


def test_without_recursive_a_folder_is_not_read(vault):
    assert lines(ptiolite.scan(vault, recursive=False)) == qdrinfo_lines(str(vault))


def test_bad_paths_raise_before_anything_is_read():
    with pytest.raises(TypeError, match="path must be a str, bytes or os.PathLike, not int"):
        ptiolite.scan([str(sample("forgemont")), 42])
    with pytest.raises(ValueError, match="NUL character"):
        ptiolite.scan("a\0b")
    with pytest.raises(ValueError, match="jobs must be 1 or more, not 0"):
        ptiolite.scan(str(sample("forgemont")), jobs=0)


@pytest.mark.parametrize("jobs, error, message", [
    ("2", TypeError, "jobs must be an int, not str"),
    (2.0, TypeError, "jobs must be an int, not float"),
    (-3, ValueError, "jobs must be 1 or more, not -3"),
    (1025, ValueError, "jobs must be 1024 or fewer, not 1025"),
    (2**40, ValueError, "jobs must be 1024 or fewer, not 1099511627776"),
])
def test_a_jobs_count_that_is_no_count_of_threads_raises(jobs, error, message):
    with pytest.raises(error, match=message):
        ptiolite.scan(str(sample("forgemont")), jobs=jobs)


def scan_threads():
    return [t for t in threading.enumerate() if t.name.startswith("ptiolite-scan")]


def test_a_scan_left_early_stops_its_threads(vault):
    scan = ptiolite.scan(vault, jobs=4)
    first = next(scan)
    assert first["path"] == os.path.join(str(vault), "north", "damaged-001.qdr")
    assert scan_threads()
    scan.close()
    assert scan_threads() == []
