"""Builds the C# binding with a host of it (tests/packaging/csharp) with Mono's compiler, runs it
on the samples against the built library, and holds its answers, from the facts query and from
the queries asked one by one, to those of qdrinfo --json --all."""
import argparse
import json
import os
import pathlib
import subprocess

from packaging import HERE, fresh, run

# What the binding and qdrinfo both tell of a file that could be read.
FIELDS = ["extension", "forgemont", "version", "marlin", "marlin_marker", "marlin_pair", "props"]
E_FAIL = -2147467259


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("mcs", "mono", "binding", "library", "qdrinfo", "samples", "work"):
        parser.add_argument(f"--{option}", required=True)
    arguments = parser.parse_args()

    host = fresh(arguments.work) / "FactsHost.exe"
    run([arguments.mcs, "-warnaserror+", f"-out:{host}", arguments.binding,
         HERE / "csharp" / "FactsHost.cs"])
    drawings = sorted(str(path) for path in pathlib.Path(arguments.samples).glob("*.qdr"))
    paths = drawings + [str(pathlib.Path(arguments.work) / "no such drawing.qdr")]
    # Date-times are read in local time: the same zone for both.
    environment = dict(os.environ, TZ="UTC",
                       LD_LIBRARY_PATH=str(pathlib.Path(arguments.library).parent))
    lines = run([arguments.mono, host, *paths], env=environment).splitlines()
    expected = [json.loads(line) for line in subprocess.run(
        [arguments.qdrinfo, "--json", "--all", *paths], env=environment, capture_output=True,
        text=True).stdout.splitlines()]
    answers = [json.loads(line) for line in lines]
    if len(answers) != 2 * len(paths) + 1 or len(expected) != len(paths):
        raise AssertionError("a line per path and query was expected:\n" + "\n".join(lines))

    for index, want in enumerate(expected):
        facts, queries = answers[2 * index], answers[2 * index + 1]
        if (facts["path"], queries["path"]) != (want["path"], want["path"]):
            raise AssertionError(f"out of order: {facts['path']}, {want['path']}")
        if facts["opened"] != want["readable"]:
            raise AssertionError(f"{want['path']}: opened {facts['opened']}")
        if not want["readable"]:
            want = dict.fromkeys(FIELDS, None) | {"extension": True, "forgemont": False,
                                                   "marlin": False, "props": []}
        for by in (facts, queries):
            told = {field: by[field] for field in FIELDS}
            if told != {field: want[field] for field in FIELDS}:
                raise AssertionError(f"{want['path']} by {by['by']}: {told} instead of {want}")
        # The text form: the text of a text property, "" for the others, None for id 999.
        texts = [prop["value"] if prop["kind"] == "text" else "" for prop in want["props"]]
        if queries["texts"] != texts + [None]:
            raise AssertionError(f"{want['path']}: texts {queries['texts']}")
        if want["forgemont"] and "de84900d-6d4b-7345-89e6-fb89c7cf723f" not in facts["set_guids"]:
            raise AssertionError(f"{want['path']}: sets {facts['set_guids']}")

    bridge = answers[-1]
    if bridge != {"forgemont_set": "de84900d-6d4b-7345-89e6-fb89c7cf723f", "module": False,
                  "open": E_FAIL, "commit": E_FAIL, "dependents": E_FAIL, "dependent_count": 0,
                  "preview": E_FAIL}:
        raise AssertionError(f"the bridge without a full library: {bridge}")


if __name__ == "__main__":
    main()
