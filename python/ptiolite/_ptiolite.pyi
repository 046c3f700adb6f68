"""Types of ptiolite._ptiolite, the native module over the library.

FactsDict, VersionDict and PropertyDict (and their shorter names Facts, FactsVersion and
FactsProperty) exist for the type checker only: import them under typing.TYPE_CHECKING (from
ptiolite._ptiolite) to annotate what facts() gives."""
import datetime
import os
import uuid
from typing import Any, Iterable, Literal, NamedTuple, Protocol, TypedDict, TypeVar, Union, overload

from _typeshed import ReadableBuffer
from typing_extensions import NotRequired

StrOrBytesPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Value = Union[str, int, float, bool, datetime.datetime, None]
_Missing = TypeVar("_Missing")

class _ReadsInto(Protocol):
    """A binary file object that can seek and reads into a buffer (io.BufferedReader, BytesIO)."""
    def readinto(self, buffer: memoryview, /) -> int | None: ...
    def seek(self, offset: int, /) -> object: ...

class _Reads(Protocol):
    """A binary file object that can seek and gives bytes of a read."""
    def read(self, size: int, /) -> bytes | None: ...
    def seek(self, offset: int, /) -> object: ...

BinaryFile = Union[_ReadsInto, _Reads]

class ForgemontVersion(NamedTuple):
    major: int
    minor: int
    text: str

class Marlin(NamedTuple):
    marker: str
    pair: tuple[int, int] | None

class VersionDict(TypedDict):
    text: str
    major: int
    minor: int

class PropertyDict(TypedDict):
    id: int
    kind: Literal["text", "int", "uint", "double", "bool", "datetime", "absent"]
    value: NotRequired[Value]
    utc: NotRequired[str | None]

Reason = Literal[
    "not-opened", "not-a-file", "read-failed", "unknown-version", "no-block",
    "block-beyond-end", "no-sentinel", "preamble-cut", "count-beyond-file", "entry-cut",
    "no-extension", "no-forgemont-set", "no-marlin-set", "read-whole",
]

class FactsDict(TypedDict):
    """One line of qdrinfo --json --all: a file that was read has every field but error; one
    that was not has path, readable, error and reason only."""
    path: str
    readable: bool
    error: NotRequired[str]
    extension: NotRequired[bool]
    drawing: NotRequired[bool]
    forgemont: NotRequired[bool]
    version: NotRequired[VersionDict | None]
    marlin: NotRequired[bool]
    marlin_marker: NotRequired[str | None]
    marlin_pair: NotRequired[list[int] | None]
    props: NotRequired[list[PropertyDict]]
    reason: Reason
    reason_offset: NotRequired[int]
    reason_entry: NotRequired[int]

Facts = FactsDict
FactsVersion = VersionDict
FactsProperty = PropertyDict

FORGEMONT_SET: uuid.UUID

def has_drawing_extension(path: StrOrBytesPath) -> bool: ...
def is_forgemont(path: StrOrBytesPath) -> bool: ...
def forgemont_version(path: StrOrBytesPath) -> ForgemontVersion | None: ...
def marlin(path: StrOrBytesPath) -> Marlin | None: ...
@overload
def forgemont_property(path: StrOrBytesPath, prop_id: int) -> Value: ...
@overload
def forgemont_property(path: StrOrBytesPath, prop_id: int,
                       default: _Missing) -> Value | _Missing: ...
def forgemont_property_text(path: StrOrBytesPath, prop_id: int) -> str | None: ...
@overload
def facts(source: StrOrBytesPath) -> FactsDict: ...
@overload
def facts(source: BinaryFile, name: StrOrBytesPath | None = None) -> FactsDict: ...
def facts_from_bytes(data: ReadableBuffer, name: StrOrBytesPath | None = None) -> FactsDict: ...
def json_line(facts: FactsDict | dict[str, Any]) -> str: ...

class Tally:
    def __init__(self) -> None: ...
    def add(self, facts: FactsDict | dict[str, Any]) -> None: ...
    def add_counts(self, files: int, read: int, forgemont: int, marlin: int, not_drawings: int,
                   unreadable: int) -> None: ...
    def counts(self) -> tuple[int, int, int, int, int, int]: ...
    def text(self) -> str: ...
    def exit_status(self) -> int: ...

def _collect_inputs(paths: Iterable[StrOrBytesPath],
                    recursive: bool) -> list[tuple[bytes, str | None, int]]: ...
def _read_inputs(inputs: Iterable[tuple[bytes, str | None, int] | tuple[bytes, None]],
                 folder: StrOrBytesPath | None = None) -> list[FactsDict]: ...
class _LocalScan:
    def __init__(self, paths: Iterable[StrOrBytesPath], recursive: bool, jobs: int) -> None: ...
    def __iter__(self) -> _LocalScan: ...
    def __next__(self) -> FactsDict: ...
    def close(self) -> None: ...

def _names_of_list(data: bytes, nul_separated: bool) -> list[bytes]: ...
def _index_rows(items: Iterable[tuple[bytes, str | None, int, Any]],
                folder: StrOrBytesPath | None = None) -> tuple[Any, ...]: ...
