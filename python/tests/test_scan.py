"""scan() on the local thread pool and python3 -m ptiolite: the same files, order and lines as
qdrinfo --json --all -r."""
import itertools
import os
import select
import signal
import subprocess
import sys
import threading
import time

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


@pytest.mark.parametrize("jobs", [None, 1, 7, 1024])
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


def scan_threads(ended=False):
    """The threads of this process that read for a scan (the module names its own threads).
    With ended, once they are expected to have ended: a thread that has been joined may still
    be listed for a moment while the kernel releases it, so this looks again for up to 10 s."""
    deadline = time.monotonic() + 10
    while True:
        threads = _scan_threads()
        if not ended or not threads or time.monotonic() > deadline:
            return threads
        time.sleep(0.01)


def _scan_threads():
    names = []
    for task in os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{task}/comm") as comm:
                names.append(comm.read().strip())
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return [name for name in names if name == "ptiolite-scan"]


@pytest.fixture(scope="module")
def many(tmp_path_factory):
    """More drawings than a scan reads ahead of its consumer: its threads are still at work, or
    waiting for room, while the first files are taken."""
    return copy_samples(tmp_path_factory.mktemp("many"), 3000)


def open_descriptors():
    return sorted(os.listdir("/proc/self/fd"))


@pytest.mark.parametrize("jobs", [1, 3])
def test_a_scan_longer_than_what_it_reads_ahead_answers_as_qdrinfo(many, jobs):
    # Each line checked against the schema above already; here the runs read ahead go round.
    assert lines(ptiolite.scan(many, jobs=jobs)) == \
        run_qdrinfo("-r", str(many)).stdout.decode().splitlines()


def test_a_scan_left_early_stops_its_threads(many):
    scan = ptiolite.scan(many, jobs=4)
    first = next(scan)
    assert first["path"] == os.path.join(str(many), "damaged-0001.qdr")
    assert len(scan_threads()) == 4
    scan.close()
    assert scan_threads(ended=True) == []
    with pytest.raises(StopIteration):
        next(scan)


def test_a_scan_dropped_half_way_leaves_no_thread_and_no_file_open(many):
    descriptors = open_descriptors()
    scan = ptiolite.scan(many, jobs=4)
    assert scan_threads() == []  # reading starts with the first file asked for
    assert len(list(itertools.islice(scan, 700))) == 700
    assert len(scan_threads()) == 4
    del scan
    assert scan_threads(ended=True) == []
    assert open_descriptors() == descriptors


def test_the_reading_threads_keep_none_of_the_process_descriptors(many):
    # A descriptor closed by the process is closed: a thread of the scan holding a copy of it
    # would keep the pipe open, and its reader would never see its end.
    reading, writing = os.pipe()
    try:
        scan = ptiolite.scan(many, jobs=4)
        next(scan)
        assert scan_threads()
        os.close(writing)
        assert select.select([reading], [], [], 10)[0] == [reading]
        assert os.read(reading, 1) == b""
        scan.close()
    finally:
        os.close(reading)


def test_scans_taken_in_turns_answer_each_in_its_order(vault):
    north, south = str(vault / "north"), str(vault / "south")
    taken = list(zip(ptiolite.scan(north, jobs=3), ptiolite.scan(south, jobs=2)))
    assert lines(pair[0] for pair in taken) == qdrinfo_lines("-r", north)[:len(taken)]
    assert lines(pair[1] for pair in taken) == qdrinfo_lines("-r", south)[:len(taken)]
    assert scan_threads(ended=True) == []


def test_an_interrupt_ends_the_scan_and_its_threads(many):
    # One thread reads, so that the scan spends its time waiting for it, where the interrupt
    # lands as often as in the loop.
    scan = ptiolite.scan(many, jobs=1)
    taken = 0
    timer = None
    with pytest.raises(KeyboardInterrupt):
        for _ in scan:
            taken += 1
            if taken == 1:
                timer = threading.Timer(0.001, os.kill, (os.getpid(), signal.SIGINT))
                timer.start()
    timer.join()
    assert taken < 12000
    scan.close()  # where the interrupt came between two files, the scan is still open
    assert scan_threads(ended=True) == []


@pytest.mark.parametrize("consumer", [
    "next(scan)",  # a scan left open in a global of the main thread
    # a daemon thread taking the files while the interpreter ends: it is ended where it waits
    "threading.Thread(target=lambda: [None for _ in scan], daemon=True).start()",
])
def test_the_interpreter_ends_cleanly_with_a_scan_at_work(many, consumer):
    done = subprocess.run([sys.executable, "-c", f"""
import threading, ptiolite
scan = ptiolite.scan({str(many)!r}, jobs=4)
{consumer}
"""], capture_output=True, timeout=60)
    assert (done.returncode, done.stderr) == (0, b"")


def test_a_local_scan_imports_neither_the_index_nor_the_cluster_modules(vault):
    # They are imported when first asked for, and their names stay the package's.
    done = subprocess.run([sys.executable, "-c", f"""
import sys, ptiolite
for facts in ptiolite.scan({str(vault)!r}):
    pass
heavy = ["concurrent.futures", "dask", "pickle", "sqlite3", "uuid", "ptiolite._index"]
print(*[name for name in heavy if name in sys.modules])
print(ptiolite.index.__module__, type(ptiolite.FORGEMONT_SET).__name__, "index" in dir(ptiolite))
"""], capture_output=True, text=True, timeout=60)
    assert (done.stdout, done.stderr) == ("\nptiolite._index UUID True\n", "")


def test_a_scan_taken_from_two_threads_gives_each_file_once(many):
    # A thread that asks for the next file while the other waits for one is refused, as a
    # generator refuses it; every file goes to one of them.
    expected = [facts["path"] for facts in ptiolite.scan(many, jobs=2)]
    scan = ptiolite.scan(many, jobs=2)
    taken, refused = [], []

    def take():
        while True:
            try:
                taken.append(next(scan)["path"])
            except ValueError as error:
                refused.append(str(error))
            except StopIteration:
                return

    other = threading.Thread(target=take)
    other.start()
    take()
    other.join()
    assert sorted(taken) == sorted(expected)
    assert refused and set(refused) == {"the scan is already being read by another thread"}
