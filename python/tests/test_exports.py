"""The library's seven queries as Python functions: answers on the samples, the forms a path
may take, the errors of bad arguments, and the interpreter lock released during each call."""
import datetime
import os
import pathlib
import subprocess
import sys
import textwrap
import uuid

import pytest

import ptiolite
from conftest import make_drawings, sample

FORGEMONT = sample("forgemont")
SAVED = datetime.datetime(2024, 5, 17, 9, 30, tzinfo=datetime.timezone.utc)


class FsPath:
    """An os.PathLike that is no pathlib path."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


# Each sample: is_forgemont, forgemont_version, marlin.
SAMPLE_ANSWERS = [
    ("forgemont", True, ptiolite.ForgemontVersion(12, 3, "12.3.0.0007"), None),
    ("marlin", False, None, ptiolite.Marlin("Marlin Works", (4, 2))),
    ("older", False, None, None),
    ("damaged", False, None, None),
]


@pytest.mark.parametrize("name, forgemont, version, marlin", SAMPLE_ANSWERS)
def test_answers_about_the_samples(name, forgemont, version, marlin):
    path = sample(name)
    assert ptiolite.has_drawing_extension(path) is True
    assert ptiolite.is_forgemont(path) is forgemont
    assert ptiolite.forgemont_version(path) == version
    assert ptiolite.marlin(path) == marlin


# The Forgemont sample's properties: the typed value, and the text query's answer.
PROPERTIES = [
    (258, "Forgemont Designer 12", "Forgemont Designer 12"),
    (24004, "12,3,0,7", "12,3,0,7"),
    (300, -42, ""),
    (301, 4000000000, ""),
    (302, 2.5, ""),
    (303, True, ""),
    (304, SAVED, ""),
    (999, None, None),
    (2**32 - 1, None, None),
]


@pytest.mark.parametrize("prop_id, value, text", PROPERTIES)
def test_forgemont_properties(prop_id, value, text):
    found = ptiolite.forgemont_property(FORGEMONT, prop_id)
    assert found == value and type(found) is type(value)
    assert ptiolite.forgemont_property_text(FORGEMONT, prop_id) == text


def test_date_times_are_in_utc():
    saved = ptiolite.forgemont_property(FORGEMONT, 304)
    assert saved.utcoffset() == datetime.timedelta(0)
    assert saved.timestamp() == 1715938200


def test_the_forgemont_set_is_a_uuid():
    assert ptiolite.FORGEMONT_SET == uuid.UUID("{DE84900D-6D4B-7345-89E6-FB89C7CF723F}")


@pytest.mark.parametrize("path", [str(FORGEMONT), FORGEMONT, os.fsencode(FORGEMONT),
                                  FsPath(str(FORGEMONT)), FsPath(os.fsencode(FORGEMONT))],
                         ids=["str", "Path", "bytes", "PathLike-str", "PathLike-bytes"])
def test_every_form_of_a_path(path):
    assert ptiolite.is_forgemont(path) is True
    assert ptiolite.facts(path)["path"] == str(FORGEMONT)


@pytest.mark.parametrize("name, extension", [
    ("a.qdr", True), ("A.QDR", True), ("a.QdR", True), ("folder/a.qdr", True),
    ("a.qdrx", False), ("a.qdr.bak", False), ("a.dwg", False), ("a.qdr/b", False),
    (b"\xff\xfe.qdr", True), (b"a.\xffqdr", False),
])
def test_the_drawing_extension(name, extension):
    # Bytes that are not UTF-8 are looked at with U+FFFD in their place; nothing is opened.
    assert ptiolite.has_drawing_extension(name) is extension


def test_a_missing_file_is_an_answer(tmp_path):
    missing = tmp_path / "missing.qdr"
    assert ptiolite.is_forgemont(missing) is False
    assert ptiolite.forgemont_version(missing) is None
    assert ptiolite.marlin(missing) is None
    assert ptiolite.forgemont_property(missing, 258) is None
    assert ptiolite.forgemont_property_text(missing, 258) is None
    assert ptiolite.facts(missing) == {
        "path": str(missing), "readable": False,
        "error": f"cannot open '{missing}': No such file or directory", "reason": "not-opened"}


PATH_QUERIES = [
    ptiolite.has_drawing_extension, ptiolite.is_forgemont, ptiolite.forgemont_version,
    ptiolite.marlin, ptiolite.facts,
    lambda path: ptiolite.forgemont_property(path, 258),
    lambda path: ptiolite.forgemont_property_text(path, 258),
]
PATH_QUERY_IDS = ["has_drawing_extension", "is_forgemont", "forgemont_version", "marlin",
                  "facts", "forgemont_property", "forgemont_property_text"]

BAD_PATHS = [
    (42, TypeError, "path must be a str, bytes or os.PathLike, not int"),
    (None, TypeError, "not NoneType"),
    (FsPath(42), TypeError, "not FsPath"),
    ("a\0b.qdr", ValueError, "NUL character"),
    (b"a\0b.qdr", ValueError, "NUL character"),
    ("\ud800.qdr", ValueError, "characters that no file name can hold"),
]


@pytest.mark.parametrize("query", PATH_QUERIES, ids=PATH_QUERY_IDS)
@pytest.mark.parametrize("path, error, message", BAD_PATHS)
def test_bad_paths_raise(query, path, error, message):
    with pytest.raises(error, match=message):
        query(path)


QUERIES_THAT_OPEN = [
    ptiolite.is_forgemont, ptiolite.forgemont_version, ptiolite.marlin,
    *(lambda path, i=i: ptiolite.forgemont_property(path, i, default="absent")
      for i in (258, 24004, 300, 301, 302, 303, 304, 999)),
    *(lambda path, i=i: ptiolite.forgemont_property_text(path, i)
      for i in (258, 300, 304, 999)),
]


@pytest.mark.parametrize("name", ["forgemont", "marlin", "older", "damaged"])
def test_a_name_in_latin1_is_read(tmp_path, name):
    # On Linux a name is bytes: one that is no UTF-8 names its file as well as any other, as
    # bytes and as the str that os.fsdecode makes of them.
    latin1 = os.fsencode(tmp_path) + b"/caf\xe9.qdr"
    utf8 = tmp_path / "utf8.qdr"
    for copy in (latin1, utf8):
        with open(copy, "wb") as file:
            file.write(sample(name).read_bytes())
    expected = [query(utf8) for query in QUERIES_THAT_OPEN]
    assert [query(latin1) for query in QUERIES_THAT_OPEN] == expected
    assert [query(os.fsdecode(latin1)) for query in QUERIES_THAT_OPEN] == expected
    # A missing file of such a name is an answer too, not an error.
    missing = os.fsencode(tmp_path) + b"/gone\xe9.qdr"
    assert [query(missing) for query in QUERIES_THAT_OPEN[:3]] == [False, None, None]


@pytest.mark.parametrize("prop_id, error, message", [
    (-1, ValueError, "from 0 to 4294967295, not -1"),
    (2**32, ValueError, "from 0 to 4294967295, not 4294967296"),
    (10**30, ValueError, "from 0 to 4294967295"),
    ("258", TypeError, "property id must be an int, not str"),
    (258.0, TypeError, "property id must be an int, not float"),
    (None, TypeError, "not NoneType"),
])
@pytest.mark.parametrize("query", [ptiolite.forgemont_property,
                                   ptiolite.forgemont_property_text])
def test_bad_property_ids_raise(query, prop_id, error, message):
    with pytest.raises(error, match=message):
        query(FORGEMONT, prop_id)


def test_an_index_is_a_property_id():
    class Index:
        def __index__(self):
            return 300

    assert ptiolite.forgemont_property(FORGEMONT, Index()) == -42


@pytest.mark.parametrize("raised", [ZeroDivisionError, TypeError, OverflowError])
def test_an_index_that_raises_keeps_its_error(raised):
    class Broken:
        def __index__(self):
            raise raised("the index's own reason")

    for query in (ptiolite.forgemont_property, ptiolite.forgemont_property_text):
        with pytest.raises(raised, match="the index's own reason"):
            query(FORGEMONT, Broken())


# Every call that lets go of the interpreter lock, by name, each asked of a path: a script's
# table, which its argv gives the path (a copy of the Forgemont sample) and the same file under a
# name that is no UTF-8, for the calls that open such a name by another way. The arguments are
# passed by position: pybind11 copies a call's keywords into a dict of its own, which a thread
# that the ending interpreter stops would free without the lock.
QUERIES = textwrap.dedent("""
    import io, os, sys, threading, time
    import ptiolite
    from ptiolite import _ptiolite
    path, byte_name = sys.argv[1], os.fsencode(sys.argv[2])
    data = open(path, "rb").read()
    queries = {
        "has_drawing_extension": lambda p: ptiolite.has_drawing_extension("x" * 10**6 + p),
        "is_forgemont": ptiolite.is_forgemont,
        "forgemont_version": ptiolite.forgemont_version,
        "marlin": ptiolite.marlin,
        "marlin_of_a_byte_name": lambda p: ptiolite.marlin(byte_name),
        "forgemont_property": lambda p: ptiolite.forgemont_property(p, 258),
        "forgemont_property_text": lambda p: ptiolite.forgemont_property_text(p, 258),
        "facts": ptiolite.facts,
        "collect_inputs": lambda p: _ptiolite._collect_inputs([p], False),
        "read_inputs": lambda p: _ptiolite._read_inputs([(os.fsencode(p), None)]),
        "index_rows": lambda p: _ptiolite._index_rows([(os.fsencode(p), None, 0, None)]),
        "facts_from_bytes": lambda p: ptiolite.facts_from_bytes(data, p),
        "facts_of_a_file_object": lambda p: ptiolite.facts(io.BytesIO(data), p),
    }
""")
QUERY_NAMES = ["has_drawing_extension", "is_forgemont", "forgemont_version", "marlin",
               "marlin_of_a_byte_name", "forgemont_property", "forgemont_property_text", "facts",
               "collect_inputs", "read_inputs", "index_rows", "facts_from_bytes",
               "facts_of_a_file_object"]


def run_queries(folder, script, *arguments, timeout):
    """The script, after QUERIES, in a process of its own, given the paths that QUERIES reads."""
    byte_name = os.fsencode(folder) + b"/caf\xe9.qdr"
    with open(byte_name, "wb") as file:
        file.write(FORGEMONT.read_bytes())
    return subprocess.run([sys.executable, "-c", QUERIES + textwrap.dedent(script),
                           str(FORGEMONT), byte_name, *arguments],
                          capture_output=True, text=True, timeout=timeout)


# With a switch interval far longer than the test, a thread gives up the interpreter lock only
# where it releases it on purpose. The main thread releases it in sleep(0) and then looks at what
# the querying thread is doing: it can find it in the middle of its queries only if a query let
# go of the lock, since between the queries that thread runs Python code only. (The extension
# test is given a long name, so that the library works long enough to be caught at it.)
LOCK_SCRIPT = """
    sys.setswitchinterval(1000)
    for name, query in queries.items():
        state = {"querying": False, "seen": False}
        def ask():
            state["querying"] = True
            deadline = time.monotonic() + 10
            while not state["seen"] and time.monotonic() < deadline:
                query(path)
            state["querying"] = False
        worker = threading.Thread(target=ask)
        worker.start()
        while worker.is_alive():
            time.sleep(0)
            state["seen"] = state["seen"] or state["querying"]
        worker.join()
        print(name, state["seen"])
"""


def test_the_lock_is_released_during_each_query(tmp_path):
    done = run_queries(tmp_path, LOCK_SCRIPT, timeout=100)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [f"{name} True" for name in QUERY_NAMES]


# A daemon thread asking one query after another while the interpreter ends: the interpreter
# ends it where it takes the lock again, after the library has answered, which must end the
# process as cleanly as where it runs Python code.
END_SCRIPT = """
    query = queries[sys.argv[3]]
    asking = threading.Event()
    def ask():
        asking.set()
        while True:
            query(path)
    threading.Thread(target=ask, daemon=True).start()
    asking.wait()
    time.sleep(0.02)
"""


@pytest.mark.parametrize("name", QUERY_NAMES)
def test_the_interpreter_ends_cleanly_with_a_daemon_thread_in_a_query(tmp_path, name):
    done = run_queries(tmp_path, END_SCRIPT, name, timeout=60)
    assert (done.returncode, done.stderr) == (0, "")


# With the address space capped at what the process holds and the free room of its heap taken
# up, but for a little that the call's own small objects need, the facts of a large block (a
# set text of some 100 KiB, which glibc serves by mmap) cannot be held: the library's
# std::bad_alloc arrives as MemoryError, the file closed, and the next call with room answers
# again. (The thread-pool scan is left out: the interpreter itself waits forever for a thread
# that it could not start for want of memory.)
MEMORY_SCRIPT = textwrap.dedent("""
    import io, os, resource, sys
    import ptiolite
    from ptiolite import _ptiolite
    path = sys.argv[1]
    data = open(path, "rb").read()
    queries = {
        "facts": ptiolite.facts,
        "read_inputs": lambda p: _ptiolite._read_inputs([(os.fsencode(p), None)]),
        "facts_from_bytes": lambda p: ptiolite.facts_from_bytes(data, name=p),
        "facts_of_a_file_object": lambda p: ptiolite.facts(io.BytesIO(data), name=p),
    }
    def held():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
    def take_the_heap():
        hoard, size = [], 1 << 16
        while size >= 16:
            try:
                hoard.append(bytearray(size))
            except MemoryError:
                size //= 2
        return hoard
    unlimited = (resource.RLIM_INFINITY, resource.RLIM_INFINITY)
    for name, query in queries.items():
        answer = query(path)
        files = os.listdir("/proc/self/fd")
        room = bytearray(1 << 15)
        resource.setrlimit(resource.RLIMIT_AS, (held(), resource.RLIM_INFINITY))
        hoard = take_the_heap()
        del room
        try:
            query(path)
            outcome = "answered"
        except MemoryError as error:
            outcome = str(error)
        del hoard
        resource.setrlimit(resource.RLIMIT_AS, unlimited)
        print(name, outcome, os.listdir("/proc/self/fd") == files, query(path) == answer)
""")


def test_memory_exhaustion_raises_memory_error(tmp_path):
    # Nearly the largest Forgemont set text a drawing holds.
    properties = [{"id": 1000 + i, "string": "x" * 40} for i in range(700)]
    make_drawings(tmp_path, {"large": {"sets": [{"set": "forgemont",
                                                 "properties": properties}]}})
    # A fixed threshold keeps glibc serving large blocks by mmap, so that the memory freed by one
    # call is given back rather than kept for the next.
    done = subprocess.run([sys.executable, "-c", MEMORY_SCRIPT, str(tmp_path / "large.qdr")],
                          env=dict(os.environ, MALLOC_MMAP_THRESHOLD_="65536"),
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [f"{name} std::bad_alloc True True"
                                        for name in ["facts", "read_inputs", "facts_from_bytes",
                                                     "facts_of_a_file_object"]]
