"""Types of ptiolite._ptiolite, the native module of the package: the library's queries and its
facts.

Facts, FactsVersion and FactsProperty exist for the type checker only: import them under
typing.TYPE_CHECKING (from ptiolite._ptiolite) to annotate what facts() gives."""
import datetime
import os
import uuid
from typing import Any, List, NamedTuple, Optional, Tuple, TypedDict, Union

from typing_extensions import NotRequired

# A path as the queries take it; a name that is not UTF-8 raises ValueError where the file is
# opened.
Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# A property's value: text, int (signed or unsigned), float, bool or a UTC datetime.
Value = Union[str, int, float, bool, datetime.datetime]

FORGEMONT_SET: uuid.UUID

class ForgemontVersion(NamedTuple):
    major: int
    minor: int
    text: str

class Marlin(NamedTuple):
    marker: str
    # (before_dot, after_dot), where the file holds a number pair.
    pair: Optional[Tuple[int, int]]

class FactsVersion(TypedDict):
    text: str
    major: int
    minor: int

class FactsProperty(TypedDict):
    id: int
    # "text", "int", "uint", "double", "bool", "datetime", or "absent" (then without value).
    kind: str
    # None for a datetime the library cannot represent.
    value: NotRequired[Optional[Value]]
    # A datetime's ISO 8601 text, None where value is.
    utc: NotRequired[Optional[str]]

class Facts(TypedDict):
    """One line of qdrinfo --json --all as a dict. A file that could not be read has path,
    readable and error only; one that could has every other field."""

    path: str
    readable: bool
    error: NotRequired[str]
    extension: NotRequired[bool]
    drawing: NotRequired[bool]
    forgemont: NotRequired[bool]
    version: NotRequired[Optional[FactsVersion]]
    marlin: NotRequired[bool]
    marlin_marker: NotRequired[Optional[str]]
    marlin_pair: NotRequired[Optional[List[int]]]
    props: NotRequired[List[FactsProperty]]

def has_drawing_extension(path: Path) -> bool: ...
def is_forgemont(path: Path) -> bool: ...
def forgemont_version(path: Path) -> Optional[ForgemontVersion]: ...
def marlin(path: Path) -> Optional[Marlin]: ...
def forgemont_property(path: Path, prop_id: int) -> Optional[Value]: ...
def forgemont_property_text(path: Path, prop_id: int) -> Optional[str]: ...
def facts(path: Path) -> Facts: ...

# The scan's own helpers, for ptiolite._scan.
def _collect_inputs(paths: Any, recursive: bool) -> Any: ...
def _read_inputs(inputs: Any, folder: Optional[Path] = ...) -> List[Facts]: ...
