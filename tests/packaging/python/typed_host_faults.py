"""Uses of the ptiolite package that its stubs must reject: each line marked "fault" is one
error that mypy must report, and no other line may give one."""
import ptiolite


def faults(path: str) -> None:
    ptiolite.forgemont_version(path).text  # fault: the version may be None
    count: int = ptiolite.forgemont_property_text(path, 258)  # fault: Optional[str], no int
    ptiolite.is_forgemont(path, 1)  # fault: one argument only
    facts = ptiolite.facts(path)
    facts["colour"]  # fault: no such field
    marlin = ptiolite.marlin(path)
    if marlin is not None:
        marlin.marker + 1  # fault: the marker is a str
    ptiolite.forgemont_property(path, "258")  # fault: the id is an int
