"""Cheap answers about QDR drawing files, from the ptiolite library.

facts(path) gives everything the library says about one file, as the dict of one line of
``qdrinfo --json --all``; facts(fileobj, name=...) and facts_from_bytes(data, name=...) give the
same for a drawing read from a binary file object or held in memory, name giving the extension
and the path field; scan(paths) gives those dicts for every drawing in folders, read on a
local thread pool or on a Dask cluster. The other functions are the library's own queries, each
None (or False) where the library answers "no".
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
from ptiolite._scan import json_line, scan

__all__ = [
    "FORGEMONT_SET",
    "ForgemontVersion",
    "Marlin",
    "facts",
    "facts_from_bytes",
    "forgemont_property",
    "forgemont_property_text",
    "forgemont_version",
    "has_drawing_extension",
    "is_forgemont",
    "json_line",
    "marlin",
    "scan",
]
