"""Cheap answers about QDR drawing files, from the ptiolite library.

facts(path) gives everything the library says about one file, as the dict of one line of
``qdrinfo --json --all``; facts(fileobj, name=...) and facts_from_bytes(data, name=...) give the
same for a drawing read from a binary file object or held in memory, name giving the extension
and the path field; scan(paths) gives those dicts for every drawing in folders, read on a
local thread pool or on a Dask cluster; index(db, paths) keeps those answers for a whole vault
in an SQLite database, reading again only what changed. The other functions are the library's
own queries, each None (or False) where the library answers "no".
"""
from ptiolite import _ptiolite
from ptiolite._ptiolite import (
    ForgemontVersion,
    Marlin,
    facts,
    facts_from_bytes,
    forgemont_property,
    forgemont_property_text,
    forgemont_version,
    has_drawing_extension,
    is_forgemont,
    marlin,
)
from ptiolite._scan import WORKER_WAIT, ScanError, json_line, scan
from ptiolite._version import __version__ as __version__  # re-exported, for type checkers too

# Not typing's: importing typing would cost more than what it spares. Type checkers take any
# TYPE_CHECKING as true.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from ptiolite._index import SCHEMA_VERSION, IndexDatabaseError, IndexSummary, index
    from ptiolite._ptiolite import FORGEMONT_SET
else:
    # What the queries and a scan do without is imported when it is first asked for: the index
    # (with sqlite3) and the Forgemont set's UUID (with uuid) took half of the package's import.
    _INDEX_NAMES = ("SCHEMA_VERSION", "IndexDatabaseError", "IndexSummary", "index")

    def __getattr__(name):
        if name == "FORGEMONT_SET":
            value = _ptiolite.FORGEMONT_SET
        elif name in _INDEX_NAMES:
            from ptiolite import _index
            value = getattr(_index, name)
        else:
            raise AttributeError(f"module 'ptiolite' has no attribute {name!r}")
        globals()[name] = value
        return value

    def __dir__():
        return sorted({*globals(), "FORGEMONT_SET", *_INDEX_NAMES})

del TYPE_CHECKING

__all__ = [
    "FORGEMONT_SET",
    "ForgemontVersion",
    "IndexDatabaseError",
    "IndexSummary",
    "Marlin",
    "SCHEMA_VERSION",
    "ScanError",
    "WORKER_WAIT",
    "facts",
    "facts_from_bytes",
    "forgemont_property",
    "forgemont_property_text",
    "forgemont_version",
    "has_drawing_extension",
    "index",
    "is_forgemont",
    "json_line",
    "marlin",
    "scan",
]
