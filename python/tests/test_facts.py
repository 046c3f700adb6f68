"""facts(): the dict of one qdrinfo --json --all line, for the samples, for names and files that
are no plain drawings, and for values that JSON writes differently from Python."""
import datetime
import json
import math
import os

import pytest

import ptiolite
from conftest import SAMPLE_NAMES, make_drawings, qdrinfo_lines, sample


def test_every_sample_gives_its_qdrinfo_line():
    paths = [str(sample(name)) for name in SAMPLE_NAMES]
    assert [ptiolite.json_line(ptiolite.facts(path)) for path in paths] == qdrinfo_lines(*paths)


def test_the_dict_holds_python_values():
    facts = ptiolite.facts(sample("forgemont"))
    assert [(p["kind"], type(p["value"])) for p in facts["props"]] == [
        ("text", str), ("text", str), ("int", int), ("uint", int), ("double", float),
        ("bool", bool), ("datetime", datetime.datetime)]
    saved = facts["props"][-1]
    assert saved["value"] == datetime.datetime(2024, 5, 17, 9, 30, tzinfo=datetime.timezone.utc)
    assert saved["utc"] == "2024-05-17T09:30:00Z"
    # Everything else is what the JSON line holds, field for field and in its order.
    line = json.loads(qdrinfo_lines(str(sample("forgemont")))[0])
    assert list(facts) == list(line)
    line["props"][-1]["value"] = saved["value"]
    assert facts == line


@pytest.fixture
def odd_files(tmp_path):
    """Names and files that are no plain drawing, each with the answer qdrinfo gives it."""
    forgemont = sample("forgemont").read_bytes()
    names = {
        "missing.qdr": None,
        "folder": "folder",
        "folder.qdr": "folder",
        "empty.qdr": b"",
        "text.qdr": b"no drawing at all",
        "forgemont-without-extension": forgemont,
        "FORGEMONT.QDR": forgemont,
        "tab\there.qdr": forgemont,
        "new\nline.qdr": forgemont,
        "éè日本.qdr": forgemont,
        os.fsdecode(b"\xff\xfe.qdr"): forgemont,  # not UTF-8: opened by its bytes
        "pipe.qdr": "pipe",
        "link.qdr": "link",
    }
    for name, content in names.items():
        path = tmp_path / name
        if content == "folder":
            path.mkdir()
        elif content == "pipe":
            os.mkfifo(path)
        elif content == "link":
            path.symlink_to(sample("forgemont"))
        elif content is not None:
            path.write_bytes(content)
    return [os.fsencode(tmp_path / name) for name in names]


def test_odd_names_and_files_give_their_qdrinfo_lines(odd_files):
    assert [ptiolite.json_line(ptiolite.facts(name)) for name in odd_files] == \
        qdrinfo_lines(*odd_files)


ODD_VALUES = {
    "sets": [{"set": "forgemont", "properties": [
        {"id": 1, "double": "1e999"}, {"id": 2, "double": "-1e999"},
        {"id": 3, "double": "0.1"}, {"id": 4, "double": "1e-7"}, {"id": 5, "double": "1e16"},
        {"id": 6, "double": "-0.0"}, {"id": 7, "double": "5e-324"},
        {"id": 8, "double": "1.7976931348623157e308"},
        {"id": 9, "datetime": "1969-12-31T23:59:59"},
        {"id": 10, "datetime": "2038-01-19T03:14:08"},
        {"id": 11,
         "string": "line\nbreak \"quoted\"\ttab \u0001 \u007f \u00e9 \u65e5 \U0001F600 \\"},
        {"id": 12, "int": "-2147483648"}, {"id": 13, "uint": "4294967295"},
        {"id": 14, "boolval": "false"},
    ]}]}


def test_values_that_json_writes_otherwise(tmp_path):
    make_drawings(tmp_path, {"odd": ODD_VALUES})
    path = str(tmp_path / "odd.qdr")
    facts = ptiolite.facts(path)
    assert ptiolite.json_line(facts) == qdrinfo_lines(path)[0]
    values = {p["id"]: p for p in facts["props"]}
    # JSON has no number for an infinite double, and null stands there; the dict keeps it.
    assert values[1]["value"] == math.inf and values[2]["value"] == -math.inf
    # A time the library could not represent: -1 seconds in JSON, None in the dict.
    assert values[9]["value"] is None and values[9]["utc"] is None
    assert values[10]["value"] == datetime.datetime(2038, 1, 19, 3, 14, 8,
                                                    tzinfo=datetime.timezone.utc)
