"""The JSON line and the dicts come from qdrinfo's own answers: the same bytes for every double,
for control characters and for lone surrogates; and a missing property told from a date-time
that the library cannot represent."""
import json
import math
import random
import struct

import jsonschema
import pytest

import ptiolite
from conftest import SAMPLE_NAMES, make_drawings, qdrinfo_lines, sample, QDRINFO
from line_schema import SCHEMA, check_line


def _drawing(tmp_path, properties):
    make_drawings(tmp_path, {"values": {"sets": [{"set": "forgemont", "properties": properties}]}})
    return tmp_path / "values.qdr"


def _doubles():
    numbers = [1e15, 1e16, 1234567890123456.0, 2.95708847e19, 5e-324, 2.2250738585072009e-308,
               -0.0, 0.0, 0.1, 100.0, 1e-7, 1.7976931348623157e308, -2.5]
    numbers += [1e15 * 1.0003 ** i for i in range(0, 7700, 97)]  # 1e15 up to 1e16
    chance = random.Random(20240517)
    while len(numbers) < 600:
        number = struct.unpack("<d", chance.getrandbits(64).to_bytes(8, "little"))[0]
        if math.isfinite(number):
            numbers.append(number)
    return numbers


def test_every_double_is_qdrinfos_bytes_and_reads_back(tmp_path):
    numbers = _doubles()
    path = _drawing(tmp_path, [{"id": i, "double": repr(number)}
                               for i, number in enumerate(numbers, 1)])
    facts = ptiolite.facts(path)
    line = ptiolite.json_line(facts)
    assert line == qdrinfo_lines(str(path))[0]
    values = [prop["value"] for prop in json.loads(line)["props"]]
    # The line's numbers are the drawing's doubles, bit for bit, and each is read as a float.
    assert [struct.pack("<d", value) for value in values] == \
        [struct.pack("<d", number) for number in numbers]
    assert all(isinstance(value, float) for value in values)


def test_control_characters_and_lone_surrogates_are_escaped(tmp_path):
    # The writer of drawings takes no lone surrogate: a U+FFFD stored in UTF-16 is made one.
    path = _drawing(tmp_path, [{"id": 1, "string": "a\x7fb\x85c\x9b[2Jd"},
                               {"id": 2, "string": "x\ufffdy"}])
    stored = path.read_bytes()
    assert stored.count("\ufffd".encode("utf-16-le")) == 1
    path.write_bytes(stored.replace("\ufffd".encode("utf-16-le"), b"\x00\xd8"))

    facts = ptiolite.facts(path)
    assert [prop["value"] for prop in facts["props"]] == ["a\x7fb\x85c\x9b[2Jd", "x\ud800y"]
    assert ptiolite.forgemont_property_text(path, 2) == "x\ud800y"
    line = ptiolite.json_line(facts)
    assert line == qdrinfo_lines(str(path))[0]
    assert '"value":"a\\u007fb\\u0085c\\u009b[2Jd"' in line
    assert '"value":"x\\ud800y"' in line
    assert json.loads(line)["props"][1]["value"] == "x\ud800y"


def test_a_missing_property_is_told_from_a_time_out_of_range(tmp_path):
    path = _drawing(tmp_path, [{"id": 1, "datetime": "1969-12-31T23:59:59"},
                               {"id": 2, "int": "7"}])
    missing = object()
    assert ptiolite.forgemont_property(path, 1, default=missing) is None
    assert ptiolite.forgemont_property(path, 3, default=missing) is missing
    assert ptiolite.forgemont_property(path, 3, missing) is missing
    assert ptiolite.forgemont_property(path, 2, default=missing) == 7
    # Without a default both are None, as before.
    assert ptiolite.forgemont_property(path, 1) is None
    assert ptiolite.forgemont_property(path, 3) is None


def test_a_line_read_back_writes_the_same_bytes(tmp_path):
    path = _drawing(tmp_path, [{"id": 1, "datetime": "1969-12-31T23:59:59"},
                               {"id": 2, "datetime": "2024-05-17T09:30:00"},
                               {"id": 3, "double": "1e999"}, {"id": 4, "string": "t"}])
    line = qdrinfo_lines(str(path))[0]
    assert ptiolite.json_line(json.loads(line)) == line


def test_the_facts_say_why():
    reasons = {name: ptiolite.facts(sample(name)) for name in SAMPLE_NAMES}
    assert [(name, facts["reason"]) for name, facts in reasons.items()] == [
        ("damaged", "entry-cut"), ("forgemont", "read-whole"), ("marlin", "read-whole"),
        ("older", "no-block")]
    damaged = reasons["damaged"]
    assert (damaged["reason_offset"], damaged["reason_entry"]) == (504, 0)
    assert "reason_offset" not in reasons["older"]
    assert list(damaged)[-3:] == ["reason", "reason_offset", "reason_entry"]
    for name, facts in reasons.items():
        assert check_line(ptiolite.json_line(facts)) == qdrinfo_lines(str(sample(name)))[0]


@pytest.mark.parametrize("change", [
    lambda line: line.pop("reason"),
    lambda line: line.update(reason="no-such-reason"),
    lambda line: line.update(reason_offset=12),           # no-block names no offset
    lambda line: line.update(error="also an error"),
    lambda line: line["props"].append({"id": 1, "kind": "int", "value": "7"}),
    lambda line: line["props"].append({"id": 1, "kind": "absent", "value": 7}),
    lambda line: line.update(marlin_pair=[1]),
])
def test_the_schema_refuses_what_qdrinfo_never_writes(change):
    line = json.loads(qdrinfo_lines(str(sample("older")))[0])
    check_line(json.dumps(line))
    change(line)
    with pytest.raises(jsonschema.ValidationError):
        check_line(json.dumps(line))


def test_qdrinfo_names_the_schema_version():
    import subprocess
    done = subprocess.run([QDRINFO, "--version"], capture_output=True, check=True)
    assert done.stdout.decode().endswith(f"JSON line schema {SCHEMA['version']}\n")
