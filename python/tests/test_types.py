"""The package's type stubs: mypy --strict accepts a program that uses every function as the
README shows it, and refuses calls that the module would refuse."""
import os
import pathlib
import subprocess
import sys
import textwrap

PACKAGE = pathlib.Path(os.environ["PTIOLITE_BUILD_DIR"]) / "python"

USES = textwrap.dedent("""
    import datetime, io, mmap
    import ptiolite

    def summary(facts: ptiolite._ptiolite.FactsDict) -> str:
        offset: int = facts.get("reason_offset", -1)
        return f"{facts['path']} {facts['reason']} {offset}"

    version = ptiolite.forgemont_version(b"a.qdr")
    major: int = version.major if version else 0
    found = ptiolite.marlin("a.qdr")
    pair = found.pair if found else None
    value = ptiolite.forgemont_property("a.qdr", 304, default=...)
    text: str | None = ptiolite.forgemont_property_text("a.qdr", 258)
    summary(ptiolite.facts("a.qdr"))
    summary(ptiolite.facts(io.BytesIO(b""), name="a.qdr"))
    with open("a.qdr", "rb") as file:
        summary(ptiolite.facts(file))
        with mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
            summary(ptiolite.facts_from_bytes(mapped, name=b"a.qdr"))
    summary(ptiolite.facts_from_bytes(memoryview(bytearray(8))))
    line: str = ptiolite.json_line(ptiolite.facts("a.qdr"))
    for facts in ptiolite.scan(["a.qdr"]):
        summary(facts)
""")


def mypy(folder, program):
    source = folder / "uses.py"
    source.write_text(program)
    # The scan's own Python carries no annotations yet: its calls are let through untyped.
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--allow-untyped-calls",
                           "--cache-dir", str(folder / "cache"), str(source)],
                          capture_output=True, text=True, cwd=folder,
                          env=dict(os.environ, MYPYPATH=str(PACKAGE)))


# Each a call that the module refuses, and what mypy says of it.
REFUSED = [
    ('ptiolite.facts_from_bytes("a str is no buffer")', "facts_from_bytes"),
    ("ptiolite.facts(42)", "facts"),
    ('ptiolite.forgemont_property("a.qdr", "258")', "forgemont_property"),
    ('ptiolite.facts("a.qdr")["reason"] + 1', "Unsupported operand"),
]


def test_the_stubs_type_every_use_and_refuse_what_the_module_refuses(tmp_path):
    done = mypy(tmp_path, USES)
    assert done.returncode == 0, done.stdout + done.stderr
    # One program with one refused call per line, in the same folder so that mypy's cache of
    # the standard library's types is made once.
    done = mypy(tmp_path, "import ptiolite\n" + "".join(f"{call}\n" for call, _ in REFUSED))
    assert done.returncode == 1
    for line, (call, complaint) in enumerate(REFUSED, start=2):
        said = [text for text in done.stdout.splitlines() if text.startswith(f"uses.py:{line}:")]
        assert said and all(complaint in text or "note:" in text for text in said), \
            (call, done.stdout)
