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
    kind = KIND_NAMES[value.kind]
    prop = {"id": prop_id, "kind": kind}
    if kind == "text":
        prop["value"] = text.text()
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


def qdrinfo_answers(qdrinfo, path):
    args = [str(qdrinfo), "--json"]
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
        expected = qdrinfo_answers(argv[2], path)
        actual = ask(lib, path)
        same = actual == expected
        print("%s: %s" % ("ok" if same else "FAILED", sample.name))
        if not same:
            print("  C interface: %s\n  qdrinfo:     %s" % (actual, expected))
            failed += 1
    check_codes(lib, str(pathlib.Path(argv[3]) / "forgemont.qdr"))
    print("ok: result codes")
    print("%d failed" % failed)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
