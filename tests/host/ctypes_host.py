"""A host in Python that calls the shared library's C interface through ctypes alone, with no
compiled glue, and checks that it gives, for every sample drawing, the answers that qdrinfo
(which asks the C++ exports) prints with --json.

Usage: ctypes_host.py LIBRARY QDRINFO SAMPLES_FOLDER
"""

import ctypes
import datetime
import json
import math
import pathlib
import subprocess
import sys

# The Forgemont properties asked about: those of the samples, and one no sample holds.
PROPERTY_IDS = [258, 24004, 300, 301, 302, 303, 304, 999]

OK = 0
ERROR_ARGUMENT = 1
ERROR_BUFFER_TOO_SMALL = 3

KIND_NAMES = {5: "double", 11: "bool", 22: "int", 23: "uint", 31: "text", 64: "datetime"}

Char = ctypes.c_uint16  # PtIOLiteChar on Linux
Text = ctypes.POINTER(Char)
Int32 = ctypes.POINTER(ctypes.c_int32)
UInt32 = ctypes.POINTER(ctypes.c_uint32)


class Value(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_uint32),
        ("boolValue", ctypes.c_int32),
        ("intValue", ctypes.c_int32),
        ("uintValue", ctypes.c_uint32),
        ("doubleValue", ctypes.c_double),
        ("timeValue", ctypes.c_int64),
    ]


class Guid(ctypes.Structure):
    _fields_ = [("Data1", ctypes.c_uint32), ("Data2", ctypes.c_uint16),
                ("Data3", ctypes.c_uint16), ("Data4", ctypes.c_uint8 * 8)]


class FactsProperty(ctypes.Structure):
    _fields_ = [("id", ctypes.c_uint32), ("textLength", ctypes.c_uint32), ("text", Text),
                ("value", Value)]


class Facts(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int32) for name in
                ("opened", "version", "blockRead", "extension", "forgemont", "fileVersion",
                 "majorMinorWritten")] + [
        ("major", ctypes.c_uint32), ("minor", ctypes.c_uint32),
        ("versionTextLength", ctypes.c_uint32), ("versionText", Text),
        ("marlin", ctypes.c_int32), ("marlinMarkerLength", ctypes.c_uint32),
        ("marlinMarker", Text), ("marlinPairWritten", ctypes.c_int32),
        ("beforeDot", ctypes.c_int32), ("afterDot", ctypes.c_int32),
        ("propertyCount", ctypes.c_uint32), ("properties", ctypes.POINTER(FactsProperty)),
        ("setGuidCount", ctypes.c_uint32), ("setGuids", ctypes.POINTER(Guid)),
    ]


class Library:
    """The C functions, declared with their exact parameter types."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(str(path))
        self.declare("PtIOLite_IsPlotraneExtension", Text, Int32)
        self.declare("PtIOLite_IsForgemontQdrFile", Text, Int32)
        self.declare("PtIOLite_IsMarlinQdrFile", Text, Int32, Text, ctypes.c_uint32, UInt32,
                     Int32, Int32)
        self.declare("PtIOLite_GetForgemontFileVersion", Text, Int32, UInt32, UInt32, Text,
                     ctypes.c_uint32, UInt32)
        self.declare("PtIOLite_GetForgemontAppInfoProperty", Text, ctypes.c_uint32, Int32,
                     ctypes.POINTER(Value), Text, ctypes.c_uint32, UInt32)
        self.declare("PtIOLite_GetQdrFileFacts", Text,
                     ctypes.POINTER(ctypes.POINTER(Facts)))
        self.lib.PtIOLite_FreeQdrFileFacts.argtypes = [ctypes.POINTER(Facts)]
        self.lib.PtIOLite_FreeQdrFileFacts.restype = None

    def declare(self, name, *argtypes):
        function = getattr(self.lib, name)
        function.argtypes = argtypes
        function.restype = ctypes.c_int32
        setattr(self, name[len("PtIOLite_"):], function)


def to_units(text):
    """The text as a zero-terminated array of UTF-16 code units."""
    data = text.encode("utf-16-le")
    units = (Char * (len(data) // 2 + 1))()
    ctypes.memmove(units, data, len(data))
    return units


def from_units(units, length):
    return bytes(ctypes.string_at(units, length * 2)).decode("utf-16-le", "replace")


class TextBuffer:
    def __init__(self, capacity=512):
        self.units = (Char * capacity)()
        self.capacity = capacity
        self.length = ctypes.c_uint32(0)

    def text(self):
        return from_units(self.units, self.length.value)


def expect(condition, what):
    if not condition:
        raise AssertionError(what)


def ask(lib, path):
    """What the C interface answers about path, in the fields and form of qdrinfo --json."""
    units = to_units(path)
    answer = ctypes.c_int32(0)
    answers = {}

    expect(lib.IsPlotraneExtension(units, ctypes.byref(answer)) == OK, "IsPlotraneExtension")
    answers["extension"] = answer.value == 1
    expect(lib.IsForgemontQdrFile(units, ctypes.byref(answer)) == OK, "IsForgemontQdrFile")
    answers["forgemont"] = answer.value == 1

    major, minor = ctypes.c_uint32(0), ctypes.c_uint32(0)
    version = TextBuffer()
    expect(lib.GetForgemontFileVersion(units, ctypes.byref(answer), ctypes.byref(major),
                                       ctypes.byref(minor), version.units, version.capacity,
                                       ctypes.byref(version.length)) == OK,
           "GetForgemontFileVersion")
    answers["version"] = ({"text": version.text(), "major": major.value, "minor": minor.value}
                          if answer.value == 1 else None)

    answers.update(ask_marlin(lib, units))
    answers["props"] = [ask_property(lib, units, prop_id) for prop_id in PROPERTY_IDS]
    return answers


def ask_marlin(lib, units):
    """The marker, and the number pair of a Marlin drawing when the file holds one: asked with
    two sentinels, since any pair of numbers can be stored."""
    answer = ctypes.c_int32(0)
    marker = TextBuffer()
    pair = None
    for sentinel in (-2**31, 0):
        before, after = ctypes.c_int32(sentinel), ctypes.c_int32(sentinel)
        expect(lib.IsMarlinQdrFile(units, ctypes.byref(answer), marker.units, marker.capacity,
                                   ctypes.byref(marker.length), ctypes.byref(before),
                                   ctypes.byref(after)) == OK,
               "IsMarlinQdrFile")
        if (before.value, after.value) != (sentinel, sentinel):
            pair = [before.value, after.value]
            break
    marlin = answer.value == 1
    return {"marlin": marlin, "marlin_marker": marker.text() if marlin else None,
            "marlin_pair": pair if marlin else None}


def ask_property(lib, units, prop_id):
    answer = ctypes.c_int32(0)
    value = Value()
    text = TextBuffer()
    expect(lib.GetForgemontAppInfoProperty(units, prop_id, ctypes.byref(answer),
                                           ctypes.byref(value), text.units, text.capacity,
                                           ctypes.byref(text.length)) == OK,
           "GetForgemontAppInfoProperty %d" % prop_id)
    if answer.value != 1:
        return {"id": prop_id, "kind": "absent"}
    return described(prop_id, value, text.text())


def described(prop_id, value, text):
    """A property as qdrinfo --json shows it."""
    kind = KIND_NAMES[value.kind]
    prop = {"id": prop_id, "kind": kind}
    if kind == "text":
        prop["value"] = text
    elif kind == "int":
        prop["value"] = value.intValue
    elif kind == "uint":
        prop["value"] = value.uintValue
    elif kind == "double":
        finite = not (math.isinf(value.doubleValue) or math.isnan(value.doubleValue))
        prop["value"] = value.doubleValue if finite else None
    elif kind == "bool":
        prop["value"] = value.boolValue == 1
    else:
        prop["value"] = value.timeValue
        prop["utc"] = (None if value.timeValue == -1 else
                       datetime.datetime.fromtimestamp(value.timeValue, datetime.timezone.utc)
                       .strftime("%Y-%m-%dT%H:%M:%SZ"))
    return prop


def ask_facts(lib, path):
    """The facts query's answers, in the fields of qdrinfo --json --all: every property listed."""
    facts = ctypes.POINTER(Facts)()
    expect(lib.GetQdrFileFacts(to_units(path), ctypes.byref(facts)) == OK, "GetQdrFileFacts")
    f = facts.contents
    try:
        marlin = f.marlin == 1
        return {
            "extension": f.extension == 1,
            "forgemont": f.forgemont == 1,
            "version": ({"text": from_units(f.versionText, f.versionTextLength),
                         "major": f.major, "minor": f.minor} if f.fileVersion == 1 else None),
            "marlin": marlin,
            "marlin_marker": from_units(f.marlinMarker, f.marlinMarkerLength) if marlin else None,
            "marlin_pair": ([f.beforeDot, f.afterDot] if marlin and f.marlinPairWritten == 1
                            else None),
            "props": [described(p.id, p.value, from_units(p.text, p.textLength))
                      for p in f.properties[:f.propertyCount]],
        }
    finally:
        lib.lib.PtIOLite_FreeQdrFileFacts(facts)


def qdrinfo_answers(qdrinfo, path, every_property=False):
    args = [str(qdrinfo), "--json"]
    if every_property:
        args.append("--all")
    else:
        for prop_id in PROPERTY_IDS:
            args += ["--prop", str(prop_id)]
    run = subprocess.run(args + [path], capture_output=True, check=False, text=True)
    line = json.loads(run.stdout.splitlines()[0])
    return {field: line[field] for field in
            ("extension", "forgemont", "version", "marlin", "marlin_marker", "marlin_pair",
             "props")}


def check_codes(lib, path):
    """A buffer too small writes no text and tells the length; a null path is refused."""
    units = to_units(path)
    answer = ctypes.c_int32(0)
    major, minor = ctypes.c_uint32(0), ctypes.c_uint32(0)
    small = TextBuffer(4)
    small.units[0] = ord("x")
    result = lib.GetForgemontFileVersion(units, ctypes.byref(answer), ctypes.byref(major),
                                         ctypes.byref(minor), small.units, small.capacity,
                                         ctypes.byref(small.length))
    expect(result == ERROR_BUFFER_TOO_SMALL and small.length.value == len("12.3.0.0007")
           and small.units[0] == ord("x") and answer.value == 1,
           "a version text that does not fit")
    expect(lib.IsForgemontQdrFile(None, ctypes.byref(answer)) == ERROR_ARGUMENT,
           "a null path")


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    lib = Library(argv[1])
    samples = sorted(pathlib.Path(argv[3]).glob("*.qdr"))
    expect(samples, "no samples in %s" % argv[3])
    failed = 0
    for sample in samples:
        path = str(sample)
        for what, actual, expected in (
                ("queries", ask(lib, path), qdrinfo_answers(argv[2], path)),
                ("facts", ask_facts(lib, path), qdrinfo_answers(argv[2], path, True))):
            same = actual == expected
            print("%s: %s, %s" % ("ok" if same else "FAILED", sample.name, what))
            if not same:
                print("  C interface: %s\n  qdrinfo:     %s" % (actual, expected))
                failed += 1
    check_codes(lib, str(pathlib.Path(argv[3]) / "forgemont.qdr"))
    print("ok: result codes")
    print("%d failed" % failed)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
