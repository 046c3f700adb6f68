"""The JSON Schema of qdrinfo's line (tools/answers/JsonLine.schema.json), checked against every
line that the tests read from qdrinfo and from json_line."""
import json
import pathlib

import jsonschema

# This file lies in python/tests of the source tree.
SCHEMA_PATH = pathlib.Path(__file__).resolve().parents[2] / "tools" / "answers" / \
    "JsonLine.schema.json"
SCHEMA = json.loads(SCHEMA_PATH.read_text())
jsonschema.Draft202012Validator.check_schema(SCHEMA)
_VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)


def check_line(line):
    """Raises jsonschema.ValidationError unless the line (a str) is one that the schema allows;
    gives the line back."""
    _VALIDATOR.validate(json.loads(line))
    return line
