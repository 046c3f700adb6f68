"""python3 -m ptiolite FOLDER...: the facts of every drawing in folders, as qdrinfo --json --all -r
writes them, read on this machine or on a Dask cluster."""
import argparse
import os
import sys

import ptiolite


# The counts of qdrinfo's summary line, its text and its exit status.
Tally = ptiolite._ptiolite.Tally


def jobs_count(text):
    jobs = int(text)
    if not 1 <= jobs <= 1024:
        raise argparse.ArgumentTypeError(f"{text} is not from 1 to 1024")
    return jobs


def message(text):
    sys.stdout.flush()  # keeps the order when both streams go to one place
    print(f"ptiolite: {text}", file=sys.stderr, flush=True)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m ptiolite",
        description="Writes what the ptiolite library says about every drawing file in the "
                    "folders (and below) as JSON Lines, the lines of qdrinfo --json --all -r; "
                    "the summary goes to standard error.")
    parser.add_argument("paths", nargs="+", metavar="FOLDER", help="folders, or drawing files")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="read on the Dask cluster of this scheduler (tcp://HOST:PORT), "
                             "whose workers see the same paths and can import ptiolite")
    parser.add_argument("--json", action="store_true",
                        help="JSON Lines, as qdrinfo --json writes them: the only layout, the "
                             "option accepted for likeness with qdrinfo's command line")
    parser.add_argument("-j", "--jobs", type=jobs_count, metavar="N",
                        help="files read at once without --scheduler (default: the cores)")
    options = parser.parse_args(argv)

    client = None
    if options.scheduler:
        import distributed

        try:
            client = distributed.Client(options.scheduler)
        except OSError as error:
            message(f"cannot reach the scheduler at {options.scheduler}: {error}")
            return 1
    tally = Tally()
    output = sys.stdout.buffer
    try:
        for facts in ptiolite.scan(options.paths, client=client, jobs=options.jobs):
            tally.add(facts)
            if not facts["readable"]:
                message(facts["error"])
            output.write(ptiolite.json_line(facts).encode() + b"\n")
        output.flush()
    except BrokenPipeError:
        # A closed pipe must not pass for a complete answer. What is left unwritten goes nowhere,
        # so that the interpreter's own flush at exit does not fail again.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        print("ptiolite: cannot write standard output", file=sys.stderr)
        return 1
    finally:
        if client is not None:
            client.close()
    message(tally.text())
    return tally.exit_status()


if __name__ == "__main__":
    sys.exit(main())
