"""The vault index: every field qdrinfo writes, kept current by reading only what changed, never
broken by a run killed at any moment, and never written over a file that is not an index."""
import contextlib
import fcntl
import json
import math
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import ptiolite
from conftest import copy_samples, make_drawings, qdrinfo_lines, run_module, sample
from test_facts import ODD_VALUES, odd_files  # noqa: F401 (a fixture)

# The exit status of a run whose database cannot be used.
FAILED = 3


def connect(db):
    """A connection that commits and closes at the end of its with block."""
    return contextlib.closing(sqlite3.connect(db, isolation_level=None))


def query(db, sql, *parameters):
    with connect(db) as connection:
        return connection.execute(sql, parameters).fetchall()


def json_of(db):
    """Each file of the index as the dict of its JSON line (path -> dict), built from the
    columns: the values a reader of the database gets."""
    with connect(db) as connection:
        connection.row_factory = sqlite3.Row
        props = {}
        for p in connection.execute("SELECT * FROM properties ORDER BY file, position"):
            value = {"text": p["text"], "int": p["integer"], "uint": p["integer"],
                     "bool": None if p["integer"] is None else bool(p["integer"]),
                     "double": p["real"], "datetime": p["seconds"]}[p["kind"]]
            if p["kind"] == "double" and value is not None and not math.isfinite(value):
                value = None  # JSON's null
            prop = {"id": p["id"], "kind": p["kind"], "value": value}
            if p["kind"] == "datetime":
                prop["utc"] = p["utc"]
            props.setdefault(p["file"], []).append(prop)
        lines = {}
        for f in connection.execute("SELECT * FROM files"):
            line = {"path": f["path"], "readable": bool(f["readable"])}
            if not f["readable"]:
                line["error"] = f["error"]
            else:
                line.update(
                    extension=bool(f["extension"]), drawing=bool(f["drawing"]),
                    forgemont=bool(f["forgemont"]),
                    version=None if f["version_text"] is None else {
                        "text": f["version_text"], "major": f["version_major"],
                        "minor": f["version_minor"]},
                    marlin=bool(f["marlin"]), marlin_marker=f["marlin_marker"],
                    marlin_pair=None if f["marlin_before"] is None else [
                        f["marlin_before"], f["marlin_after"]],
                    props=props.get(f["id"], []))
            line["reason"] = f["reason"]
            for field in ("reason_offset", "reason_entry"):
                if f[field] is not None:
                    line[field] = f[field]
            lines[f["path"]] = line
        return lines


def dump(db):
    """Everything the index holds but when each file was read and the row ids."""
    files = query(db, "SELECT * FROM files ORDER BY name")
    columns = [c[1] for c in query(db, "PRAGMA table_info(files)")]
    keep = [i for i, c in enumerate(columns) if c not in ("id", "read_ns")]
    return ([tuple(row[i] for i in keep) for row in files],
            query(db, "SELECT f.name, p.position, p.id, p.kind, p.text, p.integer, p.real, "
                      "p.seconds, p.utc FROM properties p JOIN files f ON f.id = p.file "
                      "ORDER BY f.name, p.position"),
            query(db, "SELECT f.name, s.position, s.guid FROM sets s JOIN files f "
                      "ON f.id = s.file ORDER BY f.name, s.position"))


def check_whole(db):
    """The database is sound and every file holds all of its properties and sets."""
    assert query(db, "PRAGMA integrity_check") == [("ok",)]
    assert query(db, "INSERT INTO property_text (property_text) VALUES ('integrity-check')") == []
    # Every Forgemont copy has the sample's seven properties, every Marlin copy its one set.
    assert query(db, "SELECT count(*) FROM files f WHERE forgemont AND (SELECT count(*) FROM "
                     "properties WHERE file = f.id) <> 7") == [(0,)]
    assert query(db, "SELECT count(*) FROM files f WHERE marlin AND (SELECT count(*) FROM "
                     "sets WHERE file = f.id) <> 1") == [(0,)]


def test_every_field_is_qdrinfos(tmp_path, odd_files):  # noqa: F811
    make_drawings(tmp_path / "odd", {"odd": ODD_VALUES})
    paths = [str(sample(name)) for name in ("forgemont", "marlin", "older", "damaged")]
    paths += [str(tmp_path / "odd" / "odd.qdr"), *map(os.fsdecode, odd_files)]
    db = str(tmp_path / "vault.db")
    ptiolite.index(db, paths)
    expected = [json.loads(line) for line in qdrinfo_lines("-r", *paths)]
    indexed = json_of(db)
    assert len(indexed) == len(expected)
    for line in expected:
        assert indexed[line["path"]] == line
    # The sets in block order, and a text property found by its words.
    assert query(db, "SELECT s.guid FROM sets s JOIN files f ON f.id = s.file "
                     "WHERE f.path = ? ORDER BY s.position", paths[0]) == [
        ("{DE84900D-6D4B-7345-89E6-FB89C7CF723F}",)]
    assert query(db, "SELECT f.path, p.id FROM property_text t "
                     "JOIN properties p ON p.rowid = t.rowid JOIN files f ON f.id = p.file "
                     "WHERE property_text MATCH 'designer' AND f.path = ?", paths[0]) == [
        (paths[0], 258)]


def test_the_schema_carries_its_version(tmp_path):
    db = str(tmp_path / "vault.db")
    ptiolite.index(db, str(sample("forgemont")))
    assert query(db, "PRAGMA user_version") == [(ptiolite.SCHEMA_VERSION,)]
    assert query(db, "PRAGMA journal_mode") == [("wal",)]


def summary(db, *paths, **options):
    return tuple(ptiolite.index(db, [str(p) for p in paths], **options))


def read_times(db):
    return dict(query(db, "SELECT path, read_ns FROM files"))


def test_only_what_changed_is_read_again(tmp_path):
    vault = copy_samples(tmp_path / "vault", 3)  # 12 drawings, 3 of each sample
    db = str(tmp_path / "vault.db")
    assert summary(db, vault) == (0, 0, 12, 0, 0)
    assert summary(db, vault) == (12, 0, 0, 0, 0)
    before = read_times(db)
    forgemont, marlin = vault / "forgemont-1.qdr", vault / "marlin-1.qdr"

    # Touched: a new time, the same bytes.
    os.utime(forgemont, ns=(1, 1))
    assert summary(db, vault) == (11, 1, 0, 0, 0)
    # A same-size edit in place, its modification time set back: the change time tells.
    data = forgemont.read_bytes()
    edited = data.replace("Designer 12".encode("utf-16-le"), "Designer 13".encode("utf-16-le"))
    assert len(edited) == len(data) and edited != data
    stat = forgemont.stat()
    forgemont.write_bytes(edited)
    os.utime(forgemont, ns=(stat.st_atime_ns, stat.st_mtime_ns))  # even with the old mtime
    assert summary(db, vault) == (11, 1, 0, 0, 0)
    assert query(db, "SELECT text FROM properties p JOIN files f ON f.id = p.file "
                     "WHERE f.path = ? AND p.id = 258", str(forgemont)) == [
        ("Forgemont Designer 13",)]
    # Replaced by rename: another file id, here also other answers.
    shutil.copy(sample("older"), tmp_path / "new.qdr")
    os.replace(tmp_path / "new.qdr", marlin)
    assert summary(db, vault) == (11, 1, 0, 0, 0)
    assert query(db, "SELECT marlin FROM files WHERE path = ?", str(marlin)) == [(0,)]
    # Deleted, and a folder moved: removed, and new where they are now.
    os.remove(vault / "older-1.qdr")
    (vault / "deep").mkdir()
    os.replace(vault / "damaged-2.qdr", vault / "deep" / "damaged-2.qdr")
    assert summary(db, vault) == (10, 0, 1, 2, 0)
    os.replace(vault / "deep", tmp_path / "moved")
    assert summary(db, vault, tmp_path / "moved") == (10, 0, 1, 1, 0)
    # Became unreadable: named as it is, the file is now a link to nothing.
    link = tmp_path / "moved" / "damaged-2.qdr"
    os.remove(link)
    link.symlink_to(tmp_path / "nothing")
    assert summary(db, vault, link) == (10, 1, 0, 0, 1)
    assert query(db, "SELECT readable, error FROM files WHERE path = ?", str(link)) == [
        (0, f"cannot open '{link}': No such file or directory")]
    # Files that were not read again kept their row as it was.
    after = read_times(db)
    untouched = [str(vault / f"{name}-{n}.qdr") for name in ("forgemont", "marlin", "older")
                 for n in (2, 3)]
    assert all(after[path] == before[path] for path in untouched)
    assert dump(db) == dump_of_fresh_index(tmp_path, vault, link)


def test_files_below_a_path_that_cannot_be_listed_are_kept(tmp_path):
    shares = [copy_samples(tmp_path / name, 2) for name in ("north", "south")]
    db = str(tmp_path / "vault.db")
    assert summary(db, *shares) == (0, 0, 16, 0, 0)
    held = dump(db)
    # The south share is gone for a while: reported, its files neither read nor removed.
    os.replace(shares[1], tmp_path / "away")
    assert summary(db, *shares) == (8, 0, 1, 0, 1)
    assert query(db, "SELECT error FROM files WHERE path = ?", str(shares[1])) == [
        (f"cannot open '{shares[1]}': No such file or directory",)]
    assert query(db, "SELECT count(*) FROM files WHERE path LIKE ?", f"{shares[1]}/%") == [(8,)]
    # Back: nothing of it to read again; named no more: removed.
    os.replace(tmp_path / "away", shares[1])
    assert summary(db, *shares) == (16, 0, 0, 1, 0)
    assert dump(db) == held
    assert summary(db, shares[0]) == (8, 0, 0, 8, 0)


def test_bad_paths_raise_before_the_database_is_made(tmp_path):
    db = tmp_path / "vault.db"
    with pytest.raises(TypeError, match="path must be a str, bytes or os.PathLike"):
        ptiolite.index(str(db), [str(sample("forgemont")), 42])
    with pytest.raises(ValueError, match="jobs must be 1 or more"):
        ptiolite.index(str(db), str(sample("forgemont")), jobs=0)
    assert not db.exists()


def dump_of_fresh_index(tmp_path, *paths):
    fresh = str(tmp_path / "fresh.db")
    ptiolite.index(fresh, [str(p) for p in paths])
    try:
        return dump(fresh)
    finally:
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(fresh + suffix):
                os.remove(fresh + suffix)


def other_database(path):
    with connect(path) as connection:
        connection.execute("CREATE TABLE notes (text TEXT)")
        connection.execute("INSERT INTO notes VALUES ('mine')")


def index_of_another_version(path):
    ptiolite.index(path, str(sample("forgemont")))
    with connect(path) as connection:  # closed last, it takes the write-ahead log in
        connection.execute("PRAGMA user_version = 99")


@pytest.mark.parametrize("make, message", [
    (lambda path: shutil.copy(sample("forgemont"), path), "is not an SQLite database"),
    (lambda path: open(path, "wb").write(b"notes\n"), "is not an SQLite database"),
    (other_database, "is an SQLite database of another program"),
    (index_of_another_version, "is an index of schema version 99; this ptiolite reads and "
                               "writes version 1 only"),
    (os.mkdir, "is a folder"),
    (os.mkfifo, "is not a file"),  # and no wait for a writer that never comes
])
def test_a_database_that_is_no_index_is_left_as_it_is(tmp_path, make, message):
    db = str(tmp_path / "given.db")
    make(db)
    before = os.path.isfile(db) and open(db, "rb").read()
    assert set(os.listdir(tmp_path)) == {"given.db"}
    done = run_module("index", db, str(sample("marlin")))
    assert done.returncode == FAILED and done.stdout == b""
    error = done.stderr.decode()
    assert message in error and error.count("\n") == 1 and "Traceback" not in error
    assert (os.path.isfile(db) and open(db, "rb").read()) == before
    # Nothing beside it but what SQLite itself keeps beside a database in WAL mode, which
    # reading it makes.
    assert set(os.listdir(tmp_path)) <= {"given.db", "given.db-wal", "given.db-shm"}
    with pytest.raises(ptiolite.IndexDatabaseError, match=message):
        ptiolite.index(db, str(sample("marlin")))


def test_an_empty_file_becomes_an_index(tmp_path):
    db = tmp_path / "empty.db"
    db.write_bytes(b"")
    assert summary(str(db), sample("marlin")) == (0, 0, 1, 0, 0)


def test_a_run_while_another_writes(tmp_path):
    db = str(tmp_path / "vault.db")
    ptiolite.index(db, str(sample("forgemont")))
    writer = os.open(db, os.O_RDONLY)
    try:
        # The lock a run holds while it writes.
        fcntl.flock(writer, fcntl.LOCK_EX)
        done = run_module("index", "--busy-wait", "0.2", db, str(sample("marlin")))
        assert done.returncode == FAILED
        assert done.stderr.decode() == f"ptiolite: the index {db!r} is busy: another run is " \
                                       "writing it (waited 0.2 s)\n"
        # Readers read all the while.
        assert query(db, "SELECT count(*) FROM files") == [(1,)]
        # Another program that holds SQLite's own write lock: said as clearly, nothing written.
        fcntl.flock(writer, fcntl.LOCK_UN)
        with connect(db) as other:
            other.execute("BEGIN IMMEDIATE")
            with pytest.raises(ptiolite.IndexDatabaseError,
                               match="cannot write the index .*: database is locked"):
                ptiolite.index(db, [str(sample("forgemont")), str(sample("marlin"))],
                               busy_wait=0.2)
            other.execute("ROLLBACK")
        assert query(db, "SELECT count(*) FROM files") == [(1,)]
        fcntl.flock(writer, fcntl.LOCK_EX)
        # A run that may wait long enough goes on when the other ends.
        threading.Timer(0.3, os.close, [writer]).start()
        writer = None
        assert summary(db, sample("forgemont"), sample("marlin"), busy_wait=20) == \
            (1, 0, 1, 0, 0)
    finally:
        if writer is not None:
            os.close(writer)


# A run in a child process that kills itself with SIGKILL when it executes its Nth SQL statement
# (inside a batch's transaction, or between two), over batches of 100 files.
KILLED_RUN = textwrap.dedent("""
    import os, signal, sqlite3, sys
    import ptiolite, ptiolite._index
    ptiolite._index.BATCH = 100
    ptiolite._index.LOCAL_CHUNK = 50
    statements = [0]
    def count(statement):
        statements[0] += 1
        if statements[0] == int(sys.argv[3]):
            os.kill(os.getpid(), signal.SIGKILL)
    connect = sqlite3.connect
    def traced(*arguments, **options):
        connection = connect(*arguments, **options)
        connection.set_trace_callback(count)
        return connection
    ptiolite._index.sqlite3.connect = traced
    ptiolite.index(sys.argv[1], sys.argv[2], jobs=2)
    print(statements[0])
""")


def killed_run(db, vault, statement):
    return subprocess.run([sys.executable, "-c", KILLED_RUN, db, str(vault), str(statement)],
                          capture_output=True, timeout=120)


def test_a_run_killed_at_any_moment_leaves_whole_batches(tmp_path, vault):
    # How many statements a whole run of 2,000 files executes.
    full = str(tmp_path / "full.db")
    counted = killed_run(full, vault, 0)
    assert counted.returncode == 0, counted.stderr
    statements = int(counted.stdout)
    expected = dump(full)
    total = len(expected[0])
    # Killed in the schema's creation, in the first batch, and on through the run to its end.
    moments = [3, 12, 40] + [statements * k // 6 for k in range(1, 6)] + [statements - 2]
    files_seen = []
    for moment in moments:
        db = str(tmp_path / f"killed-{moment}.db")
        done = killed_run(db, vault, moment)
        assert done.returncode == -signal.SIGKILL, done.stderr
        if query(db, "PRAGMA user_version") == [(0,)]:  # killed before the schema was whole
            assert query(db, "SELECT count(*) FROM sqlite_schema") == [(0,)]
            files = 0
        else:
            check_whole(db)
            files = query(db, "SELECT count(*) FROM files")[0][0]
            assert files % 100 == 0 or files == total
        files_seen.append(files)
        # The next run completes the work, reading only what is missing.
        assert summary(db, vault) == (files, 0, total - files, 0, 0)
        assert dump(db) == expected
    assert files_seen == sorted(files_seen) and files_seen[0] == 0 and files_seen[-2] > 0


def test_a_run_killed_while_it_reads_changes_leaves_whole_batches(tmp_path):
    vault = copy_samples(tmp_path / "vault", 250)  # 1,000 drawings
    db = str(tmp_path / "vault.db")
    assert summary(db, vault) == (0, 0, 1000, 0, 0)
    first_read = max(read_times(db).values())
    for path in vault.iterdir():  # every file changed
        os.utime(path, ns=(1, 1))
    expected = dump_of_fresh_index(tmp_path, vault)
    saved = tmp_path / "saved.db"
    shutil.copy(db, saved)
    counted = tmp_path / "counted.db"  # how many statements the whole run executes
    shutil.copy(saved, counted)
    statements = int(killed_run(str(counted), vault, 0).stdout)
    for moment in [statements * k // 5 for k in range(1, 5)]:
        shutil.copy(saved, db)
        done = killed_run(db, vault, moment)
        assert done.returncode == -signal.SIGKILL, done.stderr
        check_whole(db)
        # Every file is there, once: each read again in a whole batch, or as it was.
        assert query(db, "SELECT count(*), count(DISTINCT name) FROM files") == [(1000, 1000)]
        again = sum(read > first_read for read in read_times(db).values())
        assert again % 100 == 0
        assert summary(db, vault) == (again, 1000 - again, 0, 0, 0)
        assert dump(db) == expected


def test_names_from_a_list(tmp_path):
    names = [str(sample(name)) for name in ("forgemont", "marlin")]
    odd = tmp_path / "line\nbreak.qdr"
    shutil.copy(sample("older"), odd)
    by_paths = str(tmp_path / "paths.db")
    ptiolite.index(by_paths, [*names, str(odd)])
    listing = tmp_path / "list"
    listing.write_bytes(("\n".join(names) + "\n").encode())
    # Lines may also end in "\r\n", as qdrinfo's lists do.
    crlf_listing = tmp_path / "crlf-list"
    crlf_listing.write_bytes(("\r\n".join(names) + "\r\n").encode())
    for number, (arguments, given) in enumerate([
            (["--files-from", str(listing), str(odd)], None),
            (["--files-from", str(crlf_listing), str(odd)], None),
            (["-0", "--files-from", "-"], "\0".join([*names, str(odd)]).encode() + b"\0")]):
        db = str(tmp_path / f"list{number}.db")
        done = subprocess.run([sys.executable, "-m", "ptiolite", "index", db, *arguments],
                              input=given, capture_output=True)
        assert done.returncode == 0, done.stderr
        assert done.stderr == b"ptiolite: 0 unchanged, 0 changed, 3 new, 0 removed, " \
                              b"0 unreadable\n"
        assert dump(db) == dump(by_paths)


@pytest.mark.parametrize("arguments, message", [
    (["index"], "DB"),
    (["index", "x.db"], "no PATH and no --files-from"),
    (["index", "-0", "x.db", "."], "-0 goes with --files-from"),
    (["index", "--files-from", "/nonexistent/list", "x.db"], "cannot read"),
    (["index", "--busy-wait=-1", "x.db", "."], "is not a number of seconds"),
])
def test_index_usage_errors(tmp_path, arguments, message):
    done = run_module(*arguments, cwd=tmp_path)
    assert done.returncode == 2 and message in done.stderr.decode(), done.stderr
    assert not (tmp_path / "x.db").exists()


def test_the_exit_status_tells_of_unreadable_files(tmp_path):
    db = str(tmp_path / "vault.db")
    done = run_module("index", db, str(sample("forgemont")), str(tmp_path / "missing.qdr"))
    assert done.returncode == 1
    assert done.stderr == b"ptiolite: 0 unchanged, 0 changed, 2 new, 0 removed, 1 unreadable\n"
    done = run_module("index", db, str(sample("forgemont")))
    assert done.returncode == 0
    assert done.stderr == b"ptiolite: 1 unchanged, 0 changed, 0 new, 1 removed, 0 unreadable\n"


def test_a_progress_line_on_a_terminal_only(tmp_path, vault):
    import pty

    db = str(tmp_path / "vault.db")
    leader, follower = pty.openpty()
    try:
        done = subprocess.run([sys.executable, "-m", "ptiolite", "index", db, str(vault)],
                              stdout=subprocess.PIPE, stderr=follower, timeout=120)
        os.close(follower)
        follower = None
        shown = b""
        while True:
            try:
                data = os.read(leader, 4096)
            except OSError:  # the terminal's other end is closed and all of it read
                break
            if not data:
                break
            shown += data
    finally:
        os.close(leader)
        if follower is not None:
            os.close(follower)
    assert done.returncode == 0 and done.stdout == b""
    # The line is written over, then wiped before the summary (the terminal turns \n to \r\n).
    assert shown == b"\rptiolite: 2000 of 2000 files\r\x1b[Kptiolite: 0 unchanged, 0 changed, " \
                    b"2000 new, 0 removed, 0 unreadable\r\n"
    # Not a terminal: the summary alone.
    done = run_module("index", db, str(vault))
    assert done.stderr == b"ptiolite: 2000 unchanged, 0 changed, 0 new, 0 removed, " \
                          b"0 unreadable\n"
