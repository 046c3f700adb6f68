"""Cheap answers about QDR drawing files, from the ptiolite library.

facts(path) gives everything the library says about one file, as the dict of one line of
``qdrinfo --json --all``; facts(fileobj, name=...) and facts_from_bytes(data, name=...) give the
same for a drawing read from a binary file object or held in memory, name giving the extension
and the path field; scan(paths) gives those dicts for every drawing in folders, read on a
local thread pool or on a Dask cluster; index(db, paths) keeps those answers for a whole vault
in an SQLite database, reading again only what changed. The other functions are the library's
own queries, each None (or False) where the library answers "no".
"""
from ptiolite._ptiolite import (
    FORGEMONT_SET,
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
from ptiolite._index import SCHEMA_VERSION, IndexDatabaseError, IndexSummary, index
from ptiolite._scan import WORKER_WAIT, ScanError, json_line, scan
from ptiolite._version import __version__ as __version__  # re-exported, for type checkers too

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
