"""A typed host of the ptiolite package: every query and the facts, as a user's code would use
them, checked by mypy --strict against the package's stubs."""
from __future__ import annotations

import datetime
import sys
import uuid
from typing import TYPE_CHECKING, List, Optional

import ptiolite

if TYPE_CHECKING:
    from ptiolite._ptiolite import Facts


def describe(path: str) -> List[str]:
    lines: List[str] = [ptiolite.__version__]
    if ptiolite.has_drawing_extension(path) and ptiolite.is_forgemont(path):
        version = ptiolite.forgemont_version(path)
        if version is not None:
            lines.append(f"{version.text} {version.major + version.minor}")
    found = ptiolite.marlin(path)
    if found is not None and found.pair is not None:
        before, after = found.pair
        lines.append(f"{found.marker} {before}.{after}")
    saved = ptiolite.forgemont_property(path, 304)
    if isinstance(saved, datetime.datetime):
        lines.append(saved.isoformat())
    text: Optional[str] = ptiolite.forgemont_property_text(path, 258)
    set_id: uuid.UUID = ptiolite.FORGEMONT_SET
    lines.append(f"{text} {set_id}")
    facts: Facts = ptiolite.facts(path)
    if facts["readable"]:
        for prop in facts.get("props", []):
            lines.append(f"{prop['id']} {prop['kind']}")
        known = facts.get("version")
        if known is not None:
            lines.append(known["text"])
    return lines


if __name__ == "__main__":
    print("\n".join(describe(sys.argv[1])))
