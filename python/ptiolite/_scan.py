"""The scan of many files: listed as qdrinfo -r lists them, read on a local thread pool or on the
workers of a Dask cluster, answered in the order of the list."""
import collections
import contextlib
import itertools
import math
import operator
import os
import time

from ptiolite import _ptiolite

# concurrent.futures, pickle and uuid are imported where they are used: a local scan needs none
# of them, and together they took a third of the package's import.

# Files per chunk of lines() on this machine: the JSON lines of many files written as one text.
LOCAL_CHUNK = 512

# Files per task on a cluster: a few thousand, so that the scheduler's cost per task is small
# beside the reading.
CLUSTER_PARTITION = 4096

# The most files read at once on the local thread pool, as qdrinfo's -j allows.
MAX_JOBS = 1024

# How long a cluster scan waits for a worker, at its start or when every worker has left,
# before it fails; in seconds.
WORKER_WAIT = 30.0


class ScanError(RuntimeError):
    """A scan on a cluster that could not be finished: the scheduler is out of reach, no worker
    came, or the cluster lost the work. The answers given before it are sound."""


def scan(paths_or_folders, client=None, recursive=True, jobs=None, partition_size=None,
         worker_wait=WORKER_WAIT):
    """The facts dicts of the files that paths_or_folders stand for, in qdrinfo's order.

    paths_or_folders is one path (str, bytes or os.PathLike) or an iterable of them. A file
    stands for itself; a folder, with recursive, for every file with the drawing extension in
    it and below, sorted by name; without recursive a folder is answered as unreadable, as
    qdrinfo without -r answers it. The files are listed before this returns; the iterator then
    reads them: without a client on jobs threads of the module's own (default: the machine's
    cores), which read a few thousand files ahead of the caller without the interpreter lock,
    each dict being made when it is taken; closing the iterator, an exception out of it or
    dropping it stops them. Given a client, as a dask.bag of partition_size files per task on
    the client's cluster (default: a few thousand, fewer in a small scan so that every worker
    thread has some). The workers must see the same paths; they open relative names in the
    folder of this process. A cluster scan that cannot go on (no worker for worker_wait seconds,
    workers that keep dying, a scheduler lost or restarted) raises ScanError where it stops.
    """
    if isinstance(paths_or_folders, (str, bytes, os.PathLike)):
        paths_or_folders = [paths_or_folders]
    if client is None:
        # The native scan is the iterator itself: it stops its threads when it is closed, when
        # an exception leaves it and when it is dropped.
        return _ptiolite._LocalScan(paths_or_folders, recursive, thread_count(jobs))
    inputs = _ptiolite._collect_inputs(paths_or_folders, recursive)
    return _scan_cluster(inputs, client, partition_size, worker_wait)


def thread_count(jobs):
    """The threads of a local pool for jobs (None: the cores); raises for what is no count."""
    if jobs is None:
        return os.cpu_count() or 1
    try:
        count = operator.index(jobs)
    except TypeError:
        raise TypeError(f"jobs must be an int, not {type(jobs).__name__}") from None
    if count < 1:
        raise ValueError(f"jobs must be 1 or more, not {count}")
    if count > MAX_JOBS:
        raise ValueError(f"jobs must be {MAX_JOBS} or fewer, not {count}")
    return count


def local_chunks(function, items, jobs, chunk_size, thread_name):
    """function(chunk) of each chunk of chunk_size items, computed on a pool of jobs threads and
    given back in the order of the items."""
    import concurrent.futures

    pool = concurrent.futures.ThreadPoolExecutor(jobs, thread_name_prefix=thread_name)
    try:
        # A bounded window of chunks in flight: memory stays small however slowly the caller
        # takes the answers.
        pending = collections.deque()
        for start in range(0, len(items), chunk_size):
            pending.append(pool.submit(function, items[start:start + chunk_size]))
            if len(pending) >= 2 * jobs:
                yield pending.popleft().result()
        while pending:
            yield pending.popleft().result()
    finally:
        pool.shutdown(wait=True, cancel_futures=True)


def _scan_cluster(inputs, client, partition_size, worker_wait):
    import pickle

    for partition in cluster_partitions(inputs, client, _read_chunk, partition_size, worker_wait):
        # Each dict is made when it is taken: a chunk's thousands of dicts, made at once, would
        # outlive the interpreter's young collections and make it go through all of its objects
        # again and again (a third of this process's time, measured).
        yield from map(pickle.loads, partition)


def lines(paths_or_folders, client=None, jobs=None, worker_wait=WORKER_WAIT,
          partition_size=None):
    """What the command line writes of the files that paths_or_folders stand for, listed as
    qdrinfo -r lists them, as chunks of many files, each (text, counts, errors): their JSON
    lines as bytes, each ending in a line break; the counts of the summary, (files, read,
    forgemont, marlin, not_drawings, unreadable); and (offset, error) of each unreadable file,
    offset being where its line starts in text. On a cluster the workers write the chunks, so
    that this process takes three objects per chunk, none per file."""
    if client is None:
        return _local_lines(scan(paths_or_folders, jobs=jobs))
    if isinstance(paths_or_folders, (str, bytes, os.PathLike)):
        paths_or_folders = [paths_or_folders]
    inputs = _ptiolite._collect_inputs(paths_or_folders, True)
    return (results for partition in cluster_partitions(inputs, client, _lines_chunk,
                                                        partition_size, worker_wait)
            for results in partition)


def _local_lines(answers):
    with contextlib.closing(answers):  # a caller that leaves early stops the threads
        while True:
            chunk = list(itertools.islice(answers, LOCAL_CHUNK))
            if not chunk:
                return
            yield line_chunk(chunk)


def line_chunk(answers):
    """The facts dicts of answers as one chunk of lines()."""
    text, errors = [], []
    tally = _ptiolite.Tally()
    offset = 0
    for facts in answers:
        line = json_line(facts).encode() + b"\n"
        tally.add(facts)
        if not facts["readable"]:
            errors.append((offset, facts["error"]))
        text.append(line)
        offset += len(line)
    return b"".join(text), tally.counts(), errors


def cluster_partitions(items, client, function, partition_size=None, worker_wait=WORKER_WAIT):
    """The results of function(chunk, folder) over the items, cut into chunks, computed on the
    client's cluster and given back in the order of the items, one list per chunk. function is
    a function of this package, which the workers import by name, taking a Chunk of items and
    the folder in which relative names are opened, and giving a Chunk of results. Raises
    ScanError where the cluster cannot go on."""
    import dask.bag

    if not items:
        return
    taken = 0
    futures = []
    try:
        _wait_for_workers(client, worker_wait)
        if partition_size is None:
            # At least two tasks for every worker thread, a whole number of rounds of them, and
            # no more than CLUSTER_PARTITION files in each.
            threads = max(1, sum(client.nthreads().values()))
            tasks = max(2 * threads, math.ceil(len(items) / CLUSTER_PARTITION))
            tasks = math.ceil(tasks / threads) * threads
            partition_size = math.ceil(len(items) / tasks)
        chunks = [Chunk(items[start:start + partition_size])
                  for start in range(0, len(items), partition_size)]
        # One chunk per partition. The workers open relative names in this process's folder,
        # and show them as given.
        bag = dask.bag.from_sequence(chunks, npartitions=len(chunks))
        futures = client.compute(bag.map(function, os.getcwdb()).to_delayed())
    except ScanError:
        raise
    except Exception as error:
        raise ScanError(f"cannot start the scan on the cluster: {_reason(error)}") from error
    finished = False
    try:
        # Taken in partition order; the scheduler runs again any task whose worker was lost
        # before its results were taken, so that no file is lost and none is given twice.
        for future in futures:
            try:
                partition = _result(client, future, worker_wait)
            except ScanError:
                raise
            except Exception as error:
                raise ScanError(f"the scan on the cluster failed after {taken} of {len(items)} "
                                f"files: {_reason(error)}") from error
            for results in partition:  # the partition: one chunk of results
                yield results.items
            taken = min(len(items), taken + partition_size)
            future.release()
        finished = True
    finally:
        if not finished and futures:
            try:
                client.cancel(futures)
            except Exception:  # a cluster already lost has nothing left to cancel
                pass


def _wait_for_workers(client, worker_wait):
    try:
        client.wait_for_workers(1, timeout=worker_wait)
    except TimeoutError:
        raise ScanError(f"no worker joined the cluster in {worker_wait:g} s") from None


def _result(client, future, worker_wait):
    """The future's result, waiting while the cluster has workers, and for worker_wait seconds
    when it has none: the scheduler keeps the tasks of lost workers for workers to come."""
    idle_since = None
    while True:
        try:
            return future.result(timeout=1)
        except TimeoutError:
            pass
        if client.scheduler_info()["workers"]:
            idle_since = None
            continue
        now = time.monotonic()
        idle_since = now if idle_since is None else idle_since
        if now - idle_since >= worker_wait:
            raise ScanError(f"the cluster has had no worker for {worker_wait:g} s")


def _reason(error):
    """What went wrong on the cluster, in one line."""
    name = type(error).__name__
    if name == "KilledWorker":
        return "the workers reading one part of the files died, one after another"
    if name == "CancelledError":
        return "the scheduler dropped the scan's tasks (was it restarted?)"
    lines = str(error).strip().splitlines()
    return f"{name}: {lines[0]}" if lines else name


class Chunk:
    """The inputs of one task, or their answers, kept opaque: Dask walks every list and tuple of
    a graph to find tasks and keys in it, and sends a list of results item by item, which for a
    million files costs more than the reading."""

    __slots__ = ("items",)

    def __init__(self, items):
        self.items = items

    def __dask_tokenize__(self):
        # Every scan's tasks are its own, even over the same files: the files may have changed.
        import uuid

        return uuid.uuid4().hex


def _read_chunk(chunk, folder):
    # A function of this module, which the workers import by name: the native one cannot be
    # pickled.
    import pickle

    with reachable(folder) as base:
        answers = _ptiolite._read_inputs(chunk.items, base)
    return Chunk([pickle.dumps(facts, pickle.HIGHEST_PROTOCOL) for facts in answers])


def _lines_chunk(chunk, folder):
    with reachable(folder) as base:
        return Chunk([line_chunk(_ptiolite._read_inputs(chunk.items, base))])


class reachable:
    """The folder of the scan as a name the library can be given: as it is when it is UTF-8,
    otherwise through a descriptor of this process that stands for it (/proc/self/fd/N, which
    the kernel resolves to the folder whatever its name), closed at the end."""

    def __init__(self, folder):
        self.folder = folder
        self.descriptor = None

    def __enter__(self):
        try:
            self.folder.decode()
            return self.folder
        except UnicodeDecodeError:
            pass
        self.descriptor = os.open(self.folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        return f"/proc/self/fd/{self.descriptor}".encode()

    def __exit__(self, *exception):
        if self.descriptor is not None:
            os.close(self.descriptor)


# The facts dict's JSON line as qdrinfo --json writes it, from qdrinfo's own writer.
json_line = _ptiolite.json_line
