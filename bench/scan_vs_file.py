#!/usr/bin/env python3
"""Times a scan of many drawings with qdrinfo against file(1) over the same files.

Makes COUNT drawings (numbered copies of the four samples, one quarter each) in a temporary
folder, then runs `qdrinfo -r -j 1 FOLDER` and `file -b FILE...` in turn, A B A B ..., after one
warm-up run of each, and prints the median wall time of each, per file, and the median of the
ratios pair by pair (which holds when the machine's speed drifts during the run). Then it times
`qdrinfo -r -j N` for each N of --jobs, for the scaling. Every command runs as its own process
with its output thrown away; the cache is warm after the warm-up.

Usage: bench/scan_vs_file.py [--build build/linux-bench] [--count 10000] [--runs 7]
                             [--jobs 1,2,4,8]
"""

import argparse
import glob
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(command):
    """Wall seconds and CPU seconds (user + system) of one run of command."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def make_drawings(build, folder, count):
    samples = sorted(glob.glob(os.path.join(ROOT, "samples", "*.json")))
    copies = count // len(samples)
    subprocess.run([os.path.join(build, "tools", "qdrmake", "qdrmake"), "-o", folder,
                    "-n", str(copies)] + samples, check=True)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "linux-bench"),
                        help="build folder holding tools/qdrinfo and tools/qdrmake")
    parser.add_argument("--count", type=int, default=10000, help="drawings to make")
    parser.add_argument("--runs", type=int, default=7, help="counted runs of each command")
    parser.add_argument("--jobs", default="1,2,4,8", help="job counts for the scaling")
    options = parser.parse_args()

    qdrinfo = os.path.join(options.build, "tools", "qdrinfo", "qdrinfo")
    file_tool = shutil.which("file") or "/usr/bin/file"
    with tempfile.TemporaryDirectory(prefix="ptiolite-scan-") as folder:
        files = make_drawings(options.build, folder, options.count)
        count = len(files)
        scan = [qdrinfo, "-r", "-j", "1", folder]
        magic = [file_tool, "-b"] + files

        timed(scan)
        timed(magic)
        walls = {"scan": [], "magic": []}
        ratios = []
        for _ in range(options.runs):
            scan_wall, _ = timed(scan)
            magic_wall, _ = timed(magic)
            walls["scan"].append(scan_wall)
            walls["magic"].append(magic_wall)
            ratios.append(magic_wall / scan_wall)

        print(f"{count} drawings, {options.runs} runs of each after one warm-up, warm cache")
        print()
        print("| command | median wall | per file |")
        print("|---|---|---|")
        for name, command in (("magic", "file -b"), ("scan", "qdrinfo -r -j 1")):
            median = statistics.median(walls[name])
            print(f"| `{command}` | {median:.3f} s | {median / count * 1e6:.1f} µs |")
        print()
        print(f"file -b / qdrinfo -r -j 1, median of the ratios pair by pair: "
              f"{statistics.median(ratios):.1f}x (min {min(ratios):.1f}x, max {max(ratios):.1f}x)")

        print()
        print("| jobs | median wall | per file | speed-up over -j 1 | CPU seconds |")
        print("|---|---|---|---|---|")
        base = None
        for jobs in [int(text) for text in options.jobs.split(",")]:
            command = [qdrinfo, "-r", "-j", str(jobs), folder]
            timed(command)
            runs = [timed(command) for _ in range(options.runs)]
            wall = statistics.median(run[0] for run in runs)
            cpu = statistics.median(run[1] for run in runs)
            base = base or wall
            print(f"| {jobs} | {wall:.3f} s | {wall / count * 1e6:.1f} µs | {base / wall:.2f}x "
                  f"| {cpu:.3f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
