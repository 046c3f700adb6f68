#!/usr/bin/env python3
"""Times scans of many drawings: qdrinfo against file(1), against the bare loop, and on a slow share.

Every command runs as its own process with its output thrown away, after one warm-up run; the
commands of one table take turns, A B C A B C ..., so that a drift of the machine's speed reaches
all of them alike, and the table gives the median wall time of each (files per second from it)
and ratios as medians of the ratios round by round. The drawings are numbered copies of the four
samples, one quarter each, made in a temporary folder that is removed at the end.

1. `file -b FILE...` against `qdrinfo -r -j 1` over COUNT drawings (--count, 10,000).
2. The page cache: LOCAL drawings (--local-count, 100,000), read by the bare loop (`bare_scan`:
   open, read 4096 bytes, close, in K threads, K processes or, where built with liburing, K
   rings) and by `qdrinfo -r -j N` for each N of --jobs. The bare loop is timed as a whole process, listing the folder included, like
   qdrinfo; its own reading time, without the listing, is shown beside.
3. The slow share: SHARE drawings (--share-count, 2,000) seen through `slow_share`, which answers
   each open and read after --delay-us (1,000), mounted in the temporary folder for this table
   and unmounted after it, also on failure. Skipped, with the reason, where FUSE is missing.
4. The Python package's local pool, `ptiolite.scan(FOLDER, jobs=N)`, against
   `qdrinfo --json --all -r -j N` over the same LOCAL drawings, both from --python-build (the
   package is built by the presets linux and linux-clang), for N of --python-jobs (1 and 8),
   with TZ unset and TZ=UTC (--python-zones). Skipped where it is not built.

--drawings FOLDER reads the drawings of FOLDER for the page cache and the Python tables instead
of making LOCAL of them (it is only read).

Usage: bench/scan_vs_file.py [--build build/linux-bench] [--python-build build/linux]
                             [--count 10000] [--local-count 100000] [--share-count 2000]
                             [--runs 7] [--share-runs 5] [--jobs 1,8,CORES,32,128]
                             [--delay-us 1000] [--only file,local,share,python]
                             [--python-jobs 1,8] [--python-zones unset,UTC] [--drawings FOLDER]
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
PYTHON = "/usr/bin/python3"  # Debian's, for which the package is built

# Reads every file that ptiolite.scan lists, and prints its own times: for the scan alone, to
# its first dict (the listing, the first run's reading), and of the caller's thread's processor
# while it takes the dicts.
PYTHON_SCAN = """
import sys, time, ptiolite
start = time.perf_counter()
files = ptiolite.scan(sys.argv[1], jobs=int(sys.argv[2]))
next(files)
first = time.perf_counter()
busy = time.thread_time()
count = 1 + sum(1 for _ in files)
busy = time.thread_time() - busy
print(count, time.perf_counter() - start, first - start, busy)
"""


def timed(command, env=None):
    """Wall seconds, CPU seconds (user + system) and standard output of one run of command."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                          check=False)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, done.stdout


def in_turns(commands, runs, env=None):
    """Each command's runs, the commands taking turns after one warm-up each."""
    for command in commands.values():
        timed(command, env)
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            results[name].append(timed(command, env))
    return results


def wall(results):
    return statistics.median(run[0] for run in results)


def cpu(results):
    return statistics.median(run[1] for run in results)


def ratio(results, over, under):
    """The median of the ratios wall(over) / wall(under), round by round."""
    return statistics.median(a[0] / b[0] for a, b in zip(results[over], results[under]))


def bare_reading(results):
    """The bare loop's own median reading time, without its listing: its line's seconds."""
    return statistics.median(float(run[2].split(b",")[2].split()[0]) for run in results)


def bare_modes(bare):
    """The bare loop's ways of reading: threads and processes, and uring where it was built."""
    usage = subprocess.run([bare], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           check=False).stderr
    return ["threads", "processes"] + (["uring"] if b"uring" in usage else [])


def make_drawings(build, folder, count):
    samples = sorted(glob.glob(os.path.join(ROOT, "samples", "*.json")))
    os.makedirs(folder)
    subprocess.run([os.path.join(build, "tools", "qdrmake", "qdrmake"), "-o", folder,
                    "-n", str(count // len(samples))] + samples, check=True)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def file_table(options, qdrinfo, folder, files):
    count = len(files)
    file_tool = shutil.which("file") or "/usr/bin/file"
    results = in_turns({"magic": [file_tool, "-b"] + files,
                        "scan": [qdrinfo, "-r", "-j", "1", folder]}, options.runs)
    print(f"## qdrinfo against file(1): {count} drawings, {options.runs} runs, warm cache")
    print()
    print("| command | median wall | per file |")
    print("|---|---|---|")
    for name, command in (("magic", "file -b"), ("scan", "qdrinfo -r -j 1")):
        median = wall(results[name])
        print(f"| `{command}` | {median:.3f} s | {median / count * 1e6:.1f} µs |")
    print()
    print(f"file -b / qdrinfo -r -j 1, median of the ratios round by round: "
          f"{ratio(results, 'magic', 'scan'):.1f}x")
    print()


def jobs_table(title, results, count, bare_names, jobs_list, notes):
    print(title)
    print()
    print("| command | median wall | files per second | CPU seconds |")
    print("|---|---|---|---|")
    for name in bare_names:
        workers, mode = name.split()
        median = wall(results[name])
        print(f"| `bare_scan {mode} {workers}` | {median:.3f} s | {count / median:,.0f} "
              f"(reading alone {count / bare_reading(results[name]):,.0f}) | "
              f"{cpu(results[name]):.2f} |")
    for jobs in jobs_list:
        median = wall(results[f"-j {jobs}"])
        print(f"| `qdrinfo -r -j {jobs}` | {median:.3f} s | {count / median:,.0f} | "
              f"{cpu(results[f'-j {jobs}']):.2f} |")
    print()
    for over, under, text in notes:
        print(f"- {text}: {ratio(results, over, under):.2f}")
    print()


def local_table(options, build, qdrinfo, folder, count, jobs_list):
    bare = os.path.join(build, "bench", "bare_scan")
    commands = {}
    for workers in (1, 8):
        for mode in bare_modes(bare):
            commands[f"{workers} {mode}"] = [bare, mode, str(workers), folder]
    for jobs in jobs_list:
        commands[f"-j {jobs}"] = [qdrinfo, "-r", "-j", str(jobs), folder]
    results = in_turns(commands, options.runs)
    notes = [("8 processes", "-j 8", "qdrinfo -j 8 files per second / bare loop in 8 processes")]
    if "-j 1" in results:
        notes.append(("-j 1", "-j 8", "qdrinfo -j 8 speed-up over -j 1"))
    notes.append(("8 threads", "8 processes", "bare loop, 8 processes over 8 threads"))
    if "8 uring" in commands:
        notes.append(("8 uring", "8 processes", "bare loop, 8 processes over 8 rings"))
    jobs_table(f"## The page cache: {count} drawings, {options.runs} runs", results, count,
               [name for name in commands if not name.startswith("-j")], jobs_list, notes)


def share_table(options, build, qdrinfo, work, count, jobs_list):
    share = os.path.join(build, "bench", "share", "slow_share")
    fusermount = shutil.which("fusermount3")
    title = f"## The slow share: {count} drawings, {options.delay_us} µs a request"
    missing = [reason for reason, lacking in (
        (f"{share} is not built (libfuse3 missing at configure time)", not os.path.exists(share)),
        ("/dev/fuse is missing", not os.path.exists("/dev/fuse")),
        ("fusermount3 is missing", fusermount is None)) if lacking]
    if missing:
        print(f"{title}: skipped, {'; '.join(missing)}")
        print()
        return
    source = os.path.join(work, "share-source")
    mount = os.path.join(work, "share")
    make_drawings(build, source, count)
    os.makedirs(mount)
    server = subprocess.Popen([share, f"--delay-us={options.delay_us}", source, mount, "-f",
                               "-o", "max_threads=1024,max_idle_threads=1024"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 10
        while not os.path.ismount(mount):
            if server.poll() is not None or time.monotonic() > deadline:
                reason = server.stderr.read().decode(errors="replace").strip() \
                    if server.poll() is not None else "no mount within 10 s"
                print(f"{title}: skipped, the share could not be mounted: {reason}")
                print()
                return
            time.sleep(0.05)
        bare = os.path.join(build, "bench", "bare_scan")
        commands = {"1 threads": [bare, "threads", "1", mount],
                    "32 threads": [bare, "threads", "32", mount]}
        if "uring" in bare_modes(bare):
            commands["1 uring"] = [bare, "uring", "1", mount]
        for jobs in jobs_list:
            commands[f"-j {jobs}"] = [qdrinfo, "-r", "-j", str(jobs), mount]
        results = in_turns(commands, options.share_runs)
        notes = [("-j 1", f"-j {jobs}", f"qdrinfo -j {jobs} speed-up over -j 1")
                 for jobs in jobs_list if jobs != 1 and "-j 1" in commands]
        jobs_table(f"{title}, {options.share_runs} runs", results, count,
                   [name for name in commands if not name.startswith("-j")], jobs_list, notes)
    finally:
        subprocess.run([fusermount, "-u", "-z", mount], stderr=subprocess.DEVNULL, check=False)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        server.stderr.close()


def python_table(options, folder, count):
    build = options.python_build
    package = os.path.join(build, "python")
    qdrinfo = os.path.join(build, "tools", "qdrinfo", "qdrinfo")
    title = f"## Python scan() against qdrinfo --json --all: {count} drawings"
    if not os.path.isdir(os.path.join(package, "ptiolite")) or not os.path.exists(qdrinfo):
        print(f"{title}: skipped, {package} holds no package (build the preset linux)")
        print()
        return
    jobs_list = [int(text) for text in options.python_jobs.split(",")]
    zones = options.python_zones.split(",")
    commands = {}
    for jobs in jobs_list:
        commands[f"python {jobs}"] = [PYTHON, "-c", PYTHON_SCAN, folder, str(jobs)]
        commands[f"qdrinfo {jobs}"] = [qdrinfo, "--json", "--all", "-r", "-j", str(jobs), folder]
    results = {}
    # How busy the machine was, beside this table's own processes: the load before and after.
    before = os.getloadavg()[0]
    for zone in zones:
        env = dict(os.environ, PYTHONPATH=package)
        env.pop("TZ", None)
        if zone != "unset":
            env["TZ"] = zone
        results[zone] = in_turns(commands, options.runs, env)
    after = os.getloadavg()[0]
    print(f"{title}, {options.runs} runs, both from {build}; load average {before:.1f} before, "
          f"{after:.1f} after")
    print()
    print("| jobs | TZ | qdrinfo files/s | scan() files/s | scan() alone files/s | first dict | "
          "caller's thread a file | scan() / qdrinfo |")
    print("|---|---|---|---|---|---|---|---|")
    for jobs in jobs_list:
        for zone in zones:
            runs = results[zone]
            scans = [run[2].split() for run in runs[f"python {jobs}"]]
            alone, first, busy = (statistics.median(float(fields[i]) for fields in scans)
                                  for i in (1, 2, 3))
            print(f"| {jobs} | {zone} | {count / wall(runs[f'qdrinfo {jobs}']):,.0f} | "
                  f"{count / wall(runs[f'python {jobs}']):,.0f} | {count / alone:,.0f} | "
                  f"{first * 1e3:.0f} ms | {busy / count * 1e6:.2f} µs | "
                  f"{ratio(runs, f'qdrinfo {jobs}', f'python {jobs}'):.2f} |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "linux-bench"),
                        help="build folder holding tools/qdrinfo, tools/qdrmake and bench/")
    parser.add_argument("--python-build", default=os.path.join(ROOT, "build", "linux"),
                        help="build folder holding the Python package and its qdrinfo")
    parser.add_argument("--count", type=int, default=10000, help="drawings against file(1)")
    parser.add_argument("--local-count", type=int, default=100000,
                        help="drawings in the page cache")
    parser.add_argument("--share-count", type=int, default=2000, help="drawings on the share")
    parser.add_argument("--runs", type=int, default=7, help="counted runs of each command")
    parser.add_argument("--share-runs", type=int, default=5, help="the same on the share")
    parser.add_argument("--jobs", default=f"1,8,{os.cpu_count() or 1},32,128",
                        help="job counts of qdrinfo (default: 1, 8, the cores, 32, 128)")
    parser.add_argument("--delay-us", type=int, default=1000,
                        help="the share's delay before it answers an open or a read")
    parser.add_argument("--only", default="file,local,share,python", help="the tables to make")
    parser.add_argument("--python-jobs", default="1,8", help="job counts of the Python table")
    parser.add_argument("--python-zones", default="unset,UTC",
                        help="TZ of the Python table's runs (unset: none)")
    parser.add_argument("--drawings", help="a folder of drawings to read instead of making them")
    options = parser.parse_args()
    tables = set(options.only.split(","))
    jobs_list = [int(text) for text in options.jobs.split(",")]

    qdrinfo = os.path.join(options.build, "tools", "qdrinfo", "qdrinfo")
    print(f"{os.cpu_count()} cores; qdrinfo from {options.build}")
    print()
    with tempfile.TemporaryDirectory(prefix="ptiolite-scan-") as work:
        if "file" in tables:
            folder = os.path.join(work, "file")
            file_table(options, qdrinfo, folder, make_drawings(options.build, folder,
                                                               options.count))
        if "share" in tables:
            share_table(options, options.build, qdrinfo, work, options.share_count, jobs_list)
        if tables & {"local", "python"}:
            folder = options.drawings or os.path.join(work, "local")
            count = (len(os.listdir(folder)) if options.drawings else
                     len(make_drawings(options.build, folder, options.local_count)))
            if "local" in tables:
                local_table(options, options.build, qdrinfo, folder, count, jobs_list)
            if "python" in tables:
                python_table(options, folder, count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
