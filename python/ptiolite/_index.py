"""The vault index: what the library says about every file of a vault, in an SQLite database
that a run keeps current by reading again only the files that changed since the last one."""
import collections
import contextlib
import fcntl
import os
import sqlite3
import stat
import time

from ptiolite import _ptiolite
from ptiolite._scan import (WORKER_WAIT, Chunk, ScanError, cluster_partitions, local_chunks,
                            reachable, thread_count)

# The version of the schema below, kept in PRAGMA user_version. A database of another version
# is refused, never converted behind its owner's back.
SCHEMA_VERSION = 1

# PRAGMA application_id of an index ("QDRX"): tells an index from another program's database.
APPLICATION_ID = 0x51445258

# Files written per transaction: a run killed at any moment leaves the database as it was after
# its last whole batch.
BATCH = 4096

# Files stated and read per call into the library on the local thread pool.
LOCAL_CHUNK = 256

# The first bytes of every SQLite database file.
_SQLITE_HEADER = b"SQLite format 3\0"

SCHEMA = """
CREATE TABLE files (
    id INTEGER PRIMARY KEY,
    name BLOB NOT NULL UNIQUE,   -- the file's name as the system gives it (bytes), as listed
    path TEXT NOT NULL,          -- the name as the JSON line shows it (\\xHH for what is not text)
    size INTEGER,                -- the file's state when it was read; NULL where it had none
    mtime_ns INTEGER,
    ctime_ns INTEGER,
    inode INTEGER,
    device INTEGER,
    read_ns INTEGER NOT NULL,    -- when it was read, in nanoseconds since 1970
    readable INTEGER NOT NULL,
    error TEXT,                  -- why it could not be read, for an unreadable file
    reason TEXT NOT NULL,        -- the JSON line's reason: why the answers are what they are
    reason_offset INTEGER,       -- the byte offset the reason names, NULL where it names none
    reason_entry INTEGER,        -- the entry a cut drawing ends in, for entry-cut only
    extension INTEGER,           -- the JSON line's fields, NULL for an unreadable file
    drawing INTEGER,
    forgemont INTEGER,
    version_text TEXT,           -- the file version: NULL where the JSON line's is null
    version_major INTEGER,
    version_minor INTEGER,
    marlin INTEGER,
    marlin_marker TEXT,
    marlin_before INTEGER,       -- the Marlin number pair: NULL where marlin_pair is null
    marlin_after INTEGER
);
CREATE TABLE properties (
    file INTEGER NOT NULL REFERENCES files (id),
    position INTEGER NOT NULL,   -- 0, 1, ...: the order of the JSON line's props
    id INTEGER NOT NULL,
    kind TEXT NOT NULL,          -- text, int, uint, double, bool or datetime
    text TEXT,                   -- the value, in the column of its kind
    integer INTEGER,             -- int, uint, and bool as 0 or 1
    real REAL,                   -- double (NULL for NaN, which SQLite does not store)
    seconds INTEGER,             -- datetime: seconds since 1970, -1 where it is not representable
    utc TEXT GENERATED ALWAYS AS (
        CASE WHEN kind = 'datetime' AND seconds <> -1
             THEN strftime('%Y-%m-%dT%H:%M:%SZ', seconds, 'unixepoch') END) VIRTUAL,
    UNIQUE (file, position)
);
CREATE INDEX properties_by_id ON properties (id);
CREATE TABLE sets (
    file INTEGER NOT NULL REFERENCES files (id),
    position INTEGER NOT NULL,   -- block order
    guid TEXT NOT NULL,          -- braced, in capitals: {DE84900D-6D4B-7345-89E6-FB89C7CF723F}
    PRIMARY KEY (file, position)
) WITHOUT ROWID;
CREATE INDEX sets_by_guid ON sets (guid);
-- Full-text search over the text properties. A run adds the rows of the properties it writes
-- in one statement per batch, much faster than one at a time; the trigger takes out those of
-- the properties deleted.
CREATE VIRTUAL TABLE property_text USING fts5 (text, content = 'properties',
                                               content_rowid = 'rowid');
CREATE TRIGGER property_text_delete AFTER DELETE ON properties WHEN old.kind = 'text' BEGIN
    INSERT INTO property_text (property_text, rowid, text) VALUES ('delete', old.rowid, old.text);
END;
"""

# The columns of files, in the order of a file row of _index_rows after its number.
_FILE_COLUMNS = ("name", "size", "mtime_ns", "ctime_ns", "inode", "device", "read_ns", "path",
                 "readable", "error", "reason", "reason_offset", "reason_entry", "extension",
                 "drawing", "forgemont", "version_text", "version_major", "version_minor", "marlin",
                 "marlin_marker", "marlin_before", "marlin_after")
_READABLE = 1 + _FILE_COLUMNS.index("readable")


def _insert(table, columns, count):
    """The INSERT of rows led by their file's number in the chunk, to which {first} (the first
    row id of the chunk, an int the statement is formatted with) is added."""
    return (f"INSERT INTO {table} ({', '.join(columns)}) "
            f"VALUES ({{first}} + ?{', ?' * (count - 1)})")


_INSERT_FILE = _insert("files", ("id",) + _FILE_COLUMNS, 1 + len(_FILE_COLUMNS))
_INSERT_PROPERTY = _insert("properties", ("file", "position", "id", "kind", "text", "integer",
                                          "real", "seconds"), 8)
_INSERT_SET = _insert("sets", ("file", "position", "guid"), 3)
_INSERT_TEXT = ("INSERT INTO property_text (rowid, text) SELECT rowid, text FROM properties "
                "WHERE file >= ? AND kind = 'text'")

class IndexSummary(collections.namedtuple("IndexSummary",
                                          "unchanged changed new removed unreadable")):
    """What a run of index() did, in files."""

    __slots__ = ()

    def text(self):
        return (f"{self.unchanged} unchanged, {self.changed} changed, {self.new} new, "
                f"{self.removed} removed, {self.unreadable} unreadable")


class IndexDatabaseError(Exception):
    """The database cannot be used as an index: it is no SQLite database, belongs to another
    program or version, is busy with another run, or cannot be opened. It is left as it was."""


def index(db, paths, client=None, jobs=None, busy_wait=10.0, progress=None,
          partition_size=None, worker_wait=WORKER_WAIT):
    """Brings the index in the SQLite database db (created when missing) up to date with the
    files that paths stand for, listed as qdrinfo -r lists them: new files and files whose
    size, times, file id or device changed are read, the others kept, and the rows of files no
    longer listed removed. Returns an IndexSummary.

    Reads on a thread pool of jobs threads, or given a dask.distributed.Client on its workers,
    which state and read their part and give back compact rows; this process only writes. A run
    that finds the database written by another waits busy_wait seconds for it. progress, when
    given, is called as progress(done, total) after each batch written. Raises
    IndexDatabaseError for a database that cannot be used, ScanError where a cluster cannot go
    on; what was written until then is whole batches.
    """
    if client is None:
        jobs = thread_count(jobs)
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    inputs = _ptiolite._collect_inputs(paths, True)  # before the database: bad paths raise
    with _Database(db, busy_wait) as database:
        if database.waited:  # what is there now, after another run's writing
            inputs = _ptiolite._collect_inputs(paths, True)
        known = database.known()
        items, listed, unlisted = [], set(), []
        for name, problem, reason in inputs:
            if name in listed:  # named twice: one row
                continue
            listed.add(name)
            items.append((name, problem, reason, known.get(name)))
            if problem is not None:
                unlisted.append(name.rstrip(b"/") + b"/")
        if client is None:
            chunks = local_chunks(_ptiolite._index_rows, items, jobs, LOCAL_CHUNK,
                                  "ptiolite-index")
        else:
            chunks = (chunk for partition in cluster_partitions(
                          items, client, _index_chunk, partition_size, worker_wait)
                      for chunk in partition)
        counts = collections.Counter()
        batch, files, done = [], 0, 0
        try:
            with contextlib.closing(chunks):
                for chunk in chunks:
                    # A named path that could not be opened (a share that is not mounted) shows
                    # only when it is read: what the index holds below it is kept, as below a
                    # folder that could not be listed.
                    unlisted.extend(row[1].rstrip(b"/") + b"/" for row in chunk[5]
                                    if not row[_READABLE])
                    batch.append(chunk)
                    files += chunk[0]
                    if files >= BATCH:
                        database.write(batch, counts)
                        done += files
                        batch, files = [], 0
                        if progress is not None:
                            progress(done, len(items))
            gone = _gone(known, listed, unlisted)
            database.write(batch, counts, gone)
        except sqlite3.Error as error:  # a full disk, a file made read-only, a lock held
            raise IndexDatabaseError(f"cannot write the index {database.path!r}: "
                                     f"{error}") from None
        if progress is not None and batch:
            progress(len(items), len(items))
    return IndexSummary(counts["unchanged"], counts["changed"], counts["new"], len(gone),
                        counts["unreadable"])


def _gone(known, listed, unlisted):
    """The ids of the files of the index that were not listed. Those below a path that could
    not be listed this time (a share that is not mounted, a folder that cannot be read) are kept
    as they were: a passing fault must not cost the index a part of the vault, to be read again
    when it is back."""
    prefixes = tuple(unlisted)
    return [row[1] for name, row in known.items()
            if name not in listed and not (prefixes and name.startswith(prefixes))]


def _index_chunk(chunk, folder):
    # Run on a worker of a cluster, which imports it by name: the rows of a chunk are one
    # message.
    with reachable(folder) as base:
        return Chunk([_ptiolite._index_rows(chunk.items, base)])


class _Database:
    """The index database of one run: checked to be an index (or new), locked against other
    runs for the run's length, and written in transactions of whole batches."""

    def __init__(self, db, busy_wait):
        self.path = os.fsdecode(db)
        self.busy_wait = busy_wait
        self.lock = None
        self.connection = None
        self.waited = False

    def __enter__(self):
        try:
            self._check_is_sqlite()
            self._lock()
            self.connection = sqlite3.connect(self.path, timeout=self.busy_wait,
                                              isolation_level=None)
            self._check_or_create()
        except sqlite3.Error as error:
            self.__exit__()
            raise IndexDatabaseError(f"cannot use the index {self.path!r}: {error}") from None
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exception):
        if self.connection is not None:
            self.connection.close()
            self.connection = None
        if self.lock is not None:
            os.close(self.lock)  # which releases the lock
            self.lock = None

    def _check_is_sqlite(self):
        # Read before anything opens it for writing: a file that is not a database is left
        # exactly as it is. Opened without blocking, which a pipe given by mistake would.
        try:
            file = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
        except FileNotFoundError:
            return
        except OSError as error:
            raise IndexDatabaseError(f"cannot open the index {self.path!r}: "
                                     f"{error.strerror}") from None
        try:
            kind = os.fstat(file).st_mode
            if stat.S_ISDIR(kind):
                raise IndexDatabaseError(f"{self.path!r} is a folder, not an index")
            if not stat.S_ISREG(kind):
                raise IndexDatabaseError(f"{self.path!r} is not a file, so no index")
            header = os.pread(file, len(_SQLITE_HEADER), 0)
        except OSError as error:
            raise IndexDatabaseError(f"cannot read the index {self.path!r}: "
                                     f"{error.strerror}") from None
        finally:
            os.close(file)
        if header and header != _SQLITE_HEADER:
            raise IndexDatabaseError(f"{self.path!r} is not an SQLite database, so no index: "
                                     "it is left as it is")

    def _lock(self):
        # One run writes an index at a time: a second run waits for the first to end, and
        # says so when it does not end in time. Readers take no part in this.
        try:
            self.lock = os.open(self.path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
        except OSError as error:
            raise IndexDatabaseError(f"cannot open the index {self.path!r}: "
                                     f"{error.strerror}") from None
        deadline = time.monotonic() + self.busy_wait
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except BlockingIOError:
                self.waited = True
                if time.monotonic() >= deadline:
                    raise IndexDatabaseError(
                        f"the index {self.path!r} is busy: another run is writing it "
                        f"(waited {self.busy_wait:g} s)") from None
                time.sleep(0.05)

    def _check_or_create(self):
        connection = self.connection
        application = connection.execute("PRAGMA application_id").fetchone()[0]
        version = connection.execute("PRAGMA user_version").fetchone()[0]
        if application == 0 and version == 0:
            tables = connection.execute("SELECT count(*) FROM sqlite_schema").fetchone()[0]
            if tables:
                raise IndexDatabaseError(f"{self.path!r} is an SQLite database of another "
                                         "program, not an index: it is left as it is")
            connection.execute("PRAGMA journal_mode = WAL")
            # One transaction: a run killed here leaves an empty database, a new one next time.
            connection.executescript("BEGIN IMMEDIATE;" + SCHEMA + f"""
                PRAGMA application_id = {APPLICATION_ID};
                PRAGMA user_version = {SCHEMA_VERSION};
                COMMIT;""")
        elif application != APPLICATION_ID:
            raise IndexDatabaseError(f"{self.path!r} is an SQLite database of another program, "
                                     "not an index: it is left as it is")
        elif version != SCHEMA_VERSION:
            raise IndexDatabaseError(
                f"{self.path!r} is an index of schema version {version}; this ptiolite "
                f"reads and writes version {SCHEMA_VERSION} only: it is left as it is")
        else:
            connection.execute("PRAGMA journal_mode = WAL")
        # In WAL mode a commit survives the end of the process at any moment; NORMAL leaves out
        # only the sync that guards against a power cut.
        connection.execute("PRAGMA synchronous = NORMAL")
        self.next_id = connection.execute(
            "SELECT coalesce(max(id), 0) + 1 FROM files").fetchone()[0]

    def known(self):
        """name -> (name, id, readable, size, mtime_ns, ctime_ns, inode, device) of every file
        in the index, as _index_rows takes it."""
        rows = self.connection.execute("SELECT name, id, readable, size, mtime_ns, ctime_ns, "
                                       "inode, device FROM files")
        return {row[0]: row for row in rows}

    def write(self, chunks, counts, gone=()):
        """Writes the rows of chunks (as _index_rows gives them) and removes the files of ids
        gone, in one transaction; counts what it did."""
        replaced = list(gone)
        for files, unchanged, unchanged_unreadable, new, replaced_ids, rows, _, _ in chunks:
            counts["unchanged"] += unchanged
            counts["new"] += new
            counts["changed"] += len(replaced_ids)
            counts["unreadable"] += unchanged_unreadable + sum(
                not row[_READABLE] for row in rows)
            replaced.extend(replaced_ids)
        connection = self.connection
        connection.execute("BEGIN IMMEDIATE")
        try:
            ids = [(file,) for file in replaced]
            connection.executemany("DELETE FROM properties WHERE file = ?", ids)
            connection.executemany("DELETE FROM sets WHERE file = ?", ids)
            connection.executemany("DELETE FROM files WHERE id = ?", ids)
            first_of_batch = self.next_id
            for _, _, _, _, _, files, properties, sets in chunks:
                first = self.next_id
                self.next_id += len(files)
                connection.executemany(_INSERT_FILE.format(first=first), files)
                connection.executemany(_INSERT_PROPERTY.format(first=first), properties)
                connection.executemany(_INSERT_SET.format(first=first), sets)
            connection.execute(_INSERT_TEXT, (first_of_batch,))
            connection.execute("COMMIT")
        except BaseException:
            connection.execute("ROLLBACK")
            raise
