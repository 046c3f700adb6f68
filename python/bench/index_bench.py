"""Benchmark of the vault index (not run by the tests): its first run against
qdrinfo --json --all -r into a file at the same -j, a second run with nothing changed, and a
LocalCluster of several workers against one for the index and for the scan.

    PYTHONPATH=build/linux/python /usr/bin/python3 python/bench/index_bench.py \\
        --qdrinfo build/linux/tools/qdrinfo/qdrinfo --qdrmake build/linux/tools/qdrmake/qdrmake \\
        --files 100000 --jobs 6 --cluster-files 200000 --workers 1 4

The drawings are numbered copies of the samples, written into a temporary folder below /tmp
and removed at the end. Times are the median of --runs runs, wall clock; the command-line runs
are whole processes, as a user starts them.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import ptiolite
from ptiolite import _scan

SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"


def make_drawings(qdrmake, folder, count):
    descriptions = sorted(str(path) for path in SAMPLES.glob("*.json"))
    subprocess.run([qdrmake, "-o", str(folder), "-n", str(count // len(descriptions)),
                    *descriptions], check=True)
    return str(folder)


def median_time(action, runs, before=None):
    times = []
    for _ in range(runs):
        if before is not None:
            before()
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def remove_database(db):
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(db + suffix):
            os.remove(db + suffix)


def local(options, scratch):
    folder = make_drawings(options.qdrmake, scratch / "local", options.files)
    jobs = str(options.jobs)
    output, db = str(scratch / "out.jsonl"), str(scratch / "index.db")

    def qdrinfo():
        with open(output, "wb") as lines:
            subprocess.run([options.qdrinfo, "--json", "--all", "-r", "-j", jobs, folder],
                           stdout=lines, stderr=subprocess.DEVNULL, check=False)

    def index():
        subprocess.run([sys.executable, "-m", "ptiolite", "index", "-j", jobs, db, folder],
                       stderr=subprocess.DEVNULL, check=True)

    qdrinfo()  # warms the page cache
    first_qdrinfo = median_time(qdrinfo, options.runs)
    first_index = median_time(index, options.runs, before=lambda: remove_database(db))
    index()
    second_index = median_time(index, options.runs)
    print(f"{options.files} drawings, -j {options.jobs}")
    print(f"  qdrinfo --json --all -r > file     {first_qdrinfo:7.2f} s")
    print(f"  index, first run                   {first_index:7.2f} s  "
          f"{first_index / first_qdrinfo:5.2f} x qdrinfo")
    print(f"  index, nothing changed             {second_index:7.2f} s  "
          f"{first_index / second_index:5.2f} x faster than the first run")
    shutil.rmtree(folder)


def cluster(options, scratch):
    import distributed

    folder = make_drawings(options.qdrmake, scratch / "cluster", options.cluster_files)
    db = str(scratch / "cluster.db")
    print(f"{options.cluster_files} drawings on a LocalCluster, 1 thread per worker")
    rates = {}
    for workers in options.workers:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                      host="127.0.0.1", dashboard_address=":0",
                                      local_directory=str(scratch)) as local_cluster, \
                distributed.Client(local_cluster) as client:

            def index():
                ptiolite.index(db, folder, client=client)

            def lines():
                # What python3 -m ptiolite --scheduler takes of each file.
                count = sum(counts[0] for _, counts, _ in _scan.lines(folder, client=client))
                assert count == options.cluster_files

            def dicts():
                count = sum(1 for _ in ptiolite.scan(folder, client=client))
                assert count == options.cluster_files

            lines()  # warms the workers
            rates[workers] = {
                "index, first run": median_time(index, options.runs,
                                                before=lambda: remove_database(db)),
                "scan, JSON lines (--scheduler)": median_time(lines, options.runs),
                "scan(), dicts": median_time(dicts, options.runs),
            }
        for name, seconds in rates[workers].items():
            print(f"  {workers} workers, {name:32} {seconds:7.2f} s "
                  f"{options.cluster_files / seconds:9.0f} files/s")
    first = options.workers[0]
    for workers in options.workers[1:]:
        for name in rates[workers]:
            print(f"  {workers} workers against {first}, {name:32} "
                  f"{rates[first][name] / rates[workers][name]:5.2f} x")
    shutil.rmtree(folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qdrinfo", required=True)
    parser.add_argument("--qdrmake", required=True)
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--cluster-files", type=int, default=200000)
    parser.add_argument("--workers", type=int, nargs="*", default=[1, 4])
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="ptiolite-index-bench-", dir="/tmp"))
    try:
        if options.files:
            local(options, scratch)
        if options.workers and options.cluster_files:
            cluster(options, scratch)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
