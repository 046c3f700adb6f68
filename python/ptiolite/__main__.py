"""python3 -m ptiolite FOLDER...: the facts of every drawing in folders, as qdrinfo --json --all -r
writes them, read on this machine or on a Dask cluster; python3 -m ptiolite index DB PATH...:
the same kept in an SQLite database, read again only where files changed."""
import argparse
import logging
import os
import sys

import ptiolite
from ptiolite import _scan

# The exit status of a scan that could not be finished (a cluster out of reach, without workers,
# or that lost the work), apart from qdrinfo's 1 for files that are not drawings or unreadable and
# 2 for a usage error.
EXIT_SCAN_FAILED = 3


# The counts of qdrinfo's summary line, its text and its exit status.
Tally = ptiolite._ptiolite.Tally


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


def add_reading_options(parser):
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="read on the Dask cluster of this scheduler (tcp://HOST:PORT), "
                             "whose workers see the same paths and can import ptiolite")
    parser.add_argument("--wait", type=seconds, default=ptiolite.WORKER_WAIT, metavar="SECONDS",
                        help="with --scheduler, how long to wait for a worker when the cluster "
                             "has none, at the start or later, before giving up "
                             f"(default: {ptiolite.WORKER_WAIT:g})")
    parser.add_argument("-j", "--jobs", type=jobs_count, metavar="N",
                        help="files read at once without --scheduler (default: the cores)")


def connect(parser, options):
    """The client of the scheduler named, None without one; an exit status where it cannot be
    reached."""
    if options.scheduler is None:
        return None
    if not options.scheduler.strip():
        parser.error("--scheduler: the address is empty")
    import distributed

    # The client's event loop may leave, as it closes after a failed scan, a timed wait of its
    # own whose timeout nobody took, which the interpreter would report at exit: standard
    # error carries this program's messages, the failure already said in one line.
    unheard = logging.getLogger("asyncio")
    unheard.addHandler(logging.NullHandler())
    unheard.propagate = False
    try:
        return distributed.Client(options.scheduler)
    except (OSError, ValueError, TypeError) as error:
        # Dask refuses an address of no known protocol, or one that is not a network address,
        # with ValueError or TypeError.
        reason = str(error).strip().splitlines()
        message(f"cannot reach the scheduler at {options.scheduler}: "
                f"{reason[0] if reason else type(error).__name__}")
        return EXIT_SCAN_FAILED


def main(argv=None):
    argv = sys.argv[1:] if argv is None else list(argv)
    if argv[:1] == ["index"]:
        return index_main(argv[1:])
    parser = argparse.ArgumentParser(
        prog="python3 -m ptiolite",
        description="Writes what the ptiolite library says about every drawing file in the "
                    "folders (and below) as JSON Lines, the lines of qdrinfo --json --all -r; "
                    "the summary goes to standard error. Exit status: 0 when every file was read "
                    "as a drawing, 1 when some were not drawings or unreadable, 2 for a usage "
                    f"error, {EXIT_SCAN_FAILED} when the scan could not be finished on the "
                    "cluster (the lines written until then are sound). "
                    "'python3 -m ptiolite index --help' tells of the vault index.")
    parser.add_argument("paths", nargs="+", metavar="FOLDER", help="folders, or drawing files")
    add_reading_options(parser)
    parser.add_argument("--json", action="store_true",
                        help="JSON Lines, as qdrinfo --json writes them: the only layout, the "
                             "option accepted for likeness with qdrinfo's command line")
    options = parser.parse_args(argv)
    client = connect(parser, options)
    if client == EXIT_SCAN_FAILED:
        return client
    tally = Tally()
    output = sys.stdout.buffer
    try:
        for text, counts, errors in _scan.lines(options.paths, client=client, jobs=options.jobs,
                                                worker_wait=options.wait):
            tally.add_counts(*counts)
            # Each unreadable file's message comes right before its line.
            start = 0
            for offset, error in errors:
                output.write(text[start:offset])
                start = offset
                message(error)
            output.write(text[start:])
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


def listed_names(source, nul_separated):
    """The names of a list of files, split as qdrinfo's --files-from splits them: one per line
    (a line break "\n" or "\r\n") or NUL-separated; empty names left out."""
    if source == "-":
        data = sys.stdin.buffer.read()
    else:
        with open(source, "rb") as file:
            data = file.read()
    return ptiolite._ptiolite._names_of_list(data, nul_separated)


class Progress:
    """The progress line of a run on a terminal, on standard error."""

    def __init__(self):
        self.shown = sys.stderr.isatty()

    def __call__(self, done, total):
        if self.shown:
            print(f"\rptiolite: {done} of {total} files", end="", file=sys.stderr, flush=True)

    def clear(self):
        if self.shown:
            print("\r\033[K", end="", file=sys.stderr, flush=True)


def index_main(argv):
    parser = argparse.ArgumentParser(
        prog="python3 -m ptiolite index",
        description="Brings the vault index in the SQLite database DB (created on first use) up "
                    "to date with the files that the paths stand for, listed as qdrinfo -r lists "
                    "them: new and changed files (size, times, file id or device) are read, the "
                    "others kept, and files no longer listed removed. Prints 'N unchanged, "
                    "N changed, N new, N removed, N unreadable' to standard error. Exit status: "
                    "0 when every file listed could be read, 1 when some could not (they are in "
                    f"the index with the reason), 2 for a usage error, {EXIT_SCAN_FAILED} when "
                    "the database cannot be used (no index, another version, busy) or the scan "
                    "could not be finished on the cluster; the index then holds whole batches.")
    parser.add_argument("db", metavar="DB", help="the database file")
    parser.add_argument("paths", nargs="*", metavar="PATH", help="folders, or drawing files")
    parser.add_argument("--files-from", metavar="FILE",
                        help="also the names in FILE, one per line ('-': standard input); the "
                             "list stands for the whole vault: files of the index not in it or "
                             "below the paths are removed")
    parser.add_argument("-0", "--null", action="store_true",
                        help="the names of --files-from are separated by NUL characters")
    parser.add_argument("--busy-wait", type=seconds, default=10.0, metavar="SECONDS",
                        help="how long to wait while another run writes the database "
                             "(default: 10)")
    add_reading_options(parser)
    options = parser.parse_intermixed_args(argv)
    paths = [os.fsencode(path) for path in options.paths]
    if options.files_from is not None:
        try:
            paths += listed_names(options.files_from, options.null)
        except OSError as error:
            parser.error(f"--files-from: cannot read {options.files_from!r}: {error.strerror}")
    elif options.null:
        parser.error("-0 goes with --files-from")
    if not paths and options.files_from is None:
        parser.error("no PATH and no --files-from")
    client = connect(parser, options)
    if client == EXIT_SCAN_FAILED:
        return client
    progress = Progress()
    try:
        summary = ptiolite.index(options.db, paths, client=client, jobs=options.jobs,
                                 busy_wait=options.busy_wait, progress=progress,
                                 worker_wait=options.wait)
    except (ptiolite.IndexDatabaseError, ptiolite.ScanError) as error:
        progress.clear()
        message(str(error))
        return EXIT_SCAN_FAILED
    finally:
        if client is not None:
            client.close()
    progress.clear()
    message(summary.text())
    return 1 if summary.unreadable else 0


if __name__ == "__main__":
    sys.exit(main())
