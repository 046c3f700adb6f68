"""The scan of many files: listed as qdrinfo -r lists them, read on a local thread pool or on the
workers of a Dask cluster, answered in the order of the list."""
import collections
import concurrent.futures
import math
import os
import uuid

from ptiolite import _ptiolite

# Files read per call into the library on the local thread pool, at most: enough that the
# interpreter lock is taken once for many reads (on 8 threads, a third more files a second than
# 64 at a time), and a small scan is cut finer so that every thread has some.
LOCAL_CHUNK = 512

# Files per task on a cluster: a few thousand, so that the scheduler's cost per task is small
# beside the reading.
CLUSTER_PARTITION = 4096


def scan(paths_or_folders, client=None, recursive=True, jobs=None, partition_size=None):
    """The facts dicts of the files that paths_or_folders stand for, in qdrinfo's order.

    paths_or_folders is one path (str, bytes or os.PathLike) or an iterable of them. A file
    stands for itself; a folder, with recursive, for every file with the drawing extension in
    it and below, sorted by name; without recursive a folder is answered as unreadable, as
    qdrinfo without -r answers it. The files are listed before this returns; the iterator then
    reads them: on a thread pool of jobs threads (default: the machine's cores) without a client,
    otherwise as a dask.bag of partition_size files per task on the client's cluster (default: a
    few thousand, fewer in a small scan so that every worker thread has some). The workers must
    see the same paths; they open relative names in the folder of this process.
    """
    if isinstance(paths_or_folders, (str, bytes, os.PathLike)):
        paths_or_folders = [paths_or_folders]
    inputs = _ptiolite._collect_inputs(paths_or_folders, recursive)
    if client is None:
        if jobs is None:
            jobs = os.cpu_count() or 1
        if jobs < 1:
            raise ValueError(f"jobs must be 1 or more, not {jobs}")
        return _scan_local(inputs, jobs)
    return _scan_cluster(inputs, client, partition_size)


def _scan_local(inputs, jobs):
    pool = concurrent.futures.ThreadPoolExecutor(jobs, thread_name_prefix="ptiolite-scan")
    try:
        # A bounded window of chunks in flight: memory stays small however slowly the caller
        # takes the answers.
        pending = collections.deque()
        chunk = max(1, min(LOCAL_CHUNK, math.ceil(len(inputs) / (4 * jobs))))
        for start in range(0, len(inputs), chunk):
            pending.append(pool.submit(_ptiolite._read_inputs, inputs[start:start + chunk]))
            if len(pending) >= 2 * jobs:
                yield from pending.popleft().result()
        while pending:
            yield from pending.popleft().result()
    finally:
        pool.shutdown(wait=True, cancel_futures=True)


def _scan_cluster(inputs, client, partition_size):
    import dask.bag

    if not inputs:
        return
    if partition_size is None:
        # At least two tasks for every worker thread, a whole number of rounds of them, and no
        # more than CLUSTER_PARTITION files in each.
        threads = max(1, sum(client.nthreads().values()))
        tasks = max(2 * threads, math.ceil(len(inputs) / CLUSTER_PARTITION))
        tasks = math.ceil(tasks / threads) * threads
        partition_size = math.ceil(len(inputs) / tasks)
    chunks = [_Chunk(inputs[start:start + partition_size])
              for start in range(0, len(inputs), partition_size)]
    # One chunk per partition. The workers open relative names in this process's folder, and
    # show them as given.
    bag = dask.bag.from_sequence(chunks, npartitions=len(chunks))
    futures = client.compute(bag.map(_read_chunk, os.getcwdb()).to_delayed())
    finished = False
    try:
        # Taken in partition order; the scheduler runs again any task whose worker was lost
        # before its answers were taken.
        for future in futures:
            for answers in future.result():  # the partition: one chunk of answers
                yield from answers.items
            future.release()
        finished = True
    finally:
        if not finished:
            client.cancel(futures)


class _Chunk:
    """The inputs of one task, or their answers, kept opaque: Dask walks every list and tuple of
    a graph to find tasks and keys in it, and sends a list of results item by item, which for a
    million files costs more than the reading."""

    __slots__ = ("items",)

    def __init__(self, items):
        self.items = items

    def __dask_tokenize__(self):
        # Every scan's tasks are its own, even over the same files: the files may have changed.
        return uuid.uuid4().hex


def _read_chunk(chunk, folder):
    # A function of this module, which the workers import by name: the native one cannot be
    # pickled.
    return _Chunk(_ptiolite._read_inputs(chunk.items, folder))


# The facts dict's JSON line as qdrinfo --json writes it, from qdrinfo's own writer.
json_line = _ptiolite.json_line
