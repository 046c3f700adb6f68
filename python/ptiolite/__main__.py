"""python3 -m ptiolite FOLDER...: the facts of every drawing in folders, as qdrinfo --json --all -r
writes them, read on this machine or on a Dask cluster."""
import argparse
import os
import sys

import ptiolite

# The exit status of a scan that could not be finished (a cluster out of reach, without workers,
# or that lost the work), apart from qdrinfo's 1 for files that are not drawings or unreadable and
# 2 for a usage error.
EXIT_SCAN_FAILED = 3


class Tally:
    """The counts of qdrinfo's summary line."""

    def __init__(self):
        self.files = self.read = self.forgemont = self.marlin = 0
        self.not_drawings = self.unreadable = 0

    def add(self, facts):
        self.files += 1
        if not facts["readable"]:
            self.unreadable += 1
            return
        self.read += 1
        self.forgemont += facts["forgemont"]
        self.marlin += facts["marlin"]
        self.not_drawings += not facts["drawing"]

    def text(self):
        files = f"{self.files} file" + ("" if self.files == 1 else "s")
        not_drawings = f"{self.not_drawings} " + (
            "not a drawing" if self.not_drawings == 1 else "not drawings")
        return (f"{files}: {self.read} read ({self.forgemont} Forgemont, {self.marlin} Marlin, "
                f"{not_drawings}), {self.unreadable} unreadable")

    def exit_status(self):
        return 0 if self.not_drawings == 0 and self.unreadable == 0 else 1


def jobs_count(text):
    jobs = int(text)
    if not 1 <= jobs <= 1024:
        raise argparse.ArgumentTypeError(f"{text} is not from 1 to 1024")
    return jobs


def seconds(text):
    value = float(text)
    if not 0 <= value < float("inf"):
        raise argparse.ArgumentTypeError(f"{text} is not a number of seconds")
    return value


def message(text):
    sys.stdout.flush()  # keeps the order when both streams go to one place
    print(f"ptiolite: {text}", file=sys.stderr, flush=True)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m ptiolite",
        description="Writes what the ptiolite library says about every drawing file in the "
                    "folders (and below) as JSON Lines, the lines of qdrinfo --json --all -r; "
                    "the summary goes to standard error. Exit status: 0 when every file was read "
                    "as a drawing, 1 when some were not drawings or unreadable, 2 for a usage "
                    f"error, {EXIT_SCAN_FAILED} when the scan could not be finished on the "
                    "cluster (the lines written until then are sound).")
    parser.add_argument("paths", nargs="+", metavar="FOLDER", help="folders, or drawing files")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="read on the Dask cluster of this scheduler (tcp://HOST:PORT), "
                             "whose workers see the same paths and can import ptiolite")
    parser.add_argument("--wait", type=seconds, default=ptiolite.WORKER_WAIT, metavar="SECONDS",
                        help="with --scheduler, how long to wait for a worker when the cluster "
                             "has none, at the start or later, before giving up "
                             f"(default: {ptiolite.WORKER_WAIT:g})")
    parser.add_argument("--json", action="store_true",
                        help="JSON Lines, as qdrinfo --json writes them: the only layout, the "
                             "option accepted for likeness with qdrinfo's command line")
    parser.add_argument("-j", "--jobs", type=jobs_count, metavar="N",
                        help="files read at once without --scheduler (default: the cores)")
    options = parser.parse_args(argv)
    if options.scheduler is not None and not options.scheduler.strip():
        parser.error("--scheduler: the address is empty")

    client = None
    if options.scheduler is not None:
        import distributed

        try:
            client = distributed.Client(options.scheduler)
        except (OSError, ValueError, TypeError) as error:
            # Dask refuses an address of no known protocol, or one that is not a network
            # address, with ValueError or TypeError.
            reason = str(error).strip().splitlines()
            message(f"cannot reach the scheduler at {options.scheduler}: "
                    f"{reason[0] if reason else type(error).__name__}")
            return EXIT_SCAN_FAILED
    tally = Tally()
    output = sys.stdout.buffer
    try:
        for facts in ptiolite.scan(options.paths, client=client, jobs=options.jobs,
                                   worker_wait=options.wait):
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
    except ptiolite.ScanError as error:
        output.flush()
        message(str(error))
        return EXIT_SCAN_FAILED
    finally:
        if client is not None:
            client.close()
    message(tally.text())
    return tally.exit_status()


if __name__ == "__main__":
    sys.exit(main())
