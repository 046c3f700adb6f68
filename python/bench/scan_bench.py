"""Benchmark of ptiolite.scan (not run by the tests): the thread pool against qdrinfo -r with the
same number of jobs, and a LocalCluster of several workers against one.

    PYTHONPATH=build/linux/python /usr/bin/python3 python/bench/scan_bench.py \\
        --qdrinfo build/linux/tools/qdrinfo/qdrinfo --qdrmake build/linux/tools/qdrmake/qdrmake \\
        --files 10000 --jobs 3 --workers 1 4 --cluster-files 100000

Drawings are numbered copies of the samples, written once into --folder. Times are the median
of --runs runs, wall clock.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time

import ptiolite
from ptiolite import _ptiolite

SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"


def drawings(qdrmake, folder, count):
    """A folder of count drawings (copies of the four samples), made when missing."""
    folder = pathlib.Path(folder) / str(count)
    if not folder.is_dir():
        descriptions = sorted(str(path) for path in SAMPLES.glob("*.json"))
        subprocess.run([qdrmake, "-o", str(folder), "-n", str(count // len(descriptions)),
                        *descriptions], check=True)
    return str(folder)


def median_time(action, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def local(options):
    folder = drawings(options.qdrmake, options.folder, options.files)
    jobs = str(options.jobs)

    def qdrinfo():
        subprocess.run([options.qdrinfo, "--json", "--all", "-r", "-j", jobs, folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def module():
        subprocess.run([sys.executable, "-m", "ptiolite", "-j", jobs, folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def scan():
        for _ in ptiolite.scan(folder, jobs=options.jobs):
            pass

    def scan_json():
        for facts in ptiolite.scan(folder, jobs=options.jobs):
            ptiolite.json_line(facts)

    qdrinfo()  # warms the page cache
    figures = {
        "qdrinfo --json --all -r": median_time(qdrinfo, options.runs),
        "python3 -m ptiolite": median_time(module, options.runs),
        "scan(), in process": median_time(scan, options.runs),
        "scan() + json_line, in process": median_time(scan_json, options.runs),
        "listing alone (_collect_inputs)": median_time(
            lambda: _ptiolite._collect_inputs([folder], True), options.runs),
    }
    base = figures["qdrinfo --json --all -r"]
    print(f"{options.files} drawings, {options.jobs} jobs")
    for name, seconds in figures.items():
        print(f"  {name:34} {seconds * 1000:8.1f} ms  {seconds / base:5.2f} x qdrinfo")


def cluster(options):
    import distributed

    folder = drawings(options.qdrmake, options.folder, options.cluster_files)
    listing = median_time(lambda: _ptiolite._collect_inputs([folder], True), options.runs)
    print(f"{options.cluster_files} drawings on a LocalCluster, 1 thread per worker; "
          f"listing them takes {listing * 1000:.0f} ms")
    rates = {}
    for workers in options.workers:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                      dashboard_address=":0") as local_cluster, \
                distributed.Client(local_cluster) as client:

            def scan(partition_size=None):
                count = sum(1 for _ in ptiolite.scan(folder, client=client,
                                                     partition_size=partition_size))
                assert count == options.cluster_files

            def tasks_of(partition_size=None):
                # The reading tasks that ran, with the time each computed; the graph's other
                # task for each partition only hands over its chunk of inputs.
                start = time.time()
                scan(partition_size)
                return [sum(s["stop"] - s["start"] for s in task["startstops"]
                            if s["action"] == "compute")
                        for task in client.get_task_stream(start=start)
                        if "from_sequence" not in str(task["key"])]

            scan()  # warms the workers
            client.get_task_stream()  # starts the scheduler's record of tasks
            seconds = median_time(scan, options.runs)
            computing = tasks_of()
            # The cost of one more task: the same scan cut into many more of them.
            small = median_time(lambda: scan(options.small_partition), options.runs)
            small_tasks = len(tasks_of(options.small_partition))
        tasks, busy = len(computing), sum(computing)
        rates[workers] = options.cluster_files / seconds
        per_task = (small - seconds) / (small_tasks - tasks) * workers
        print(f"  {workers} workers: {seconds:5.2f} s, {rates[workers]:7.0f} files/s, "
              f"{tasks} tasks, {busy:.2f} s computing in all ({busy / workers / seconds:.0%} "
              f"of the workers' time); {small_tasks} tasks of {options.small_partition} files: "
              f"{small:.2f} s, {per_task * 1000:.1f} ms of worker time per task")
    first = options.workers[0]
    for workers in options.workers[1:]:
        print(f"  {workers} workers against {first}: {rates[workers] / rates[first]:.2f} x")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qdrinfo", required=True)
    parser.add_argument("--qdrmake", required=True)
    parser.add_argument("--folder", default="/tmp/ptiolite-scan-bench")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--cluster-files", type=int, default=100000)
    parser.add_argument("--workers", type=int, nargs="*", default=[1, 4])
    parser.add_argument("--small-partition", type=int, default=256)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    local(options)
    if options.workers:
        cluster(options)


if __name__ == "__main__":
    main()
