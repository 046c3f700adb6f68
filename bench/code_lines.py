#!/usr/bin/env python3
"""The code that one call of a query runs, in instructions and 64-byte cache lines.

Right after its system calls a query pays for every cache line of code it runs (see
parts_after_calls in README.md), so the count of lines is what to bring down. This runs one
benchmark of query_bench under callgrind, collecting only inside FUNCTION, and counts the
instructions that at least half of the calls run (what a call runs every time, not its first
call's set-up nor a rare branch), the cache lines they lie on, and the same for each function.
The counts are exact and the same on a busy machine; the program runs a few seconds.

Usage: bench/code_lines.py [--build build/linux-bench] [--filter '^Query/1x50$']
                           [--function 'PtIOLite::GetForgemontAppInfoProperty*'] [--top 25]
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINE = 64


def read_profile(path):
    """The cost of each instruction address and the function of each, from a callgrind file
    written with --dump-instr=yes (addresses and names compressed as callgrind writes them)."""
    names = {}
    cost = collections.Counter()
    function_of = {}
    function = None
    address = 0
    call_line = False
    positions = 1  # the columns before the cost: the address, and the source line if written

    def name(text):
        match = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not match:
            return text
        if match.group(2):
            names[match.group(1)] = match.group(2)
        return names.get(match.group(1), text)

    with open(path, encoding="utf-8", errors="replace") as profile:
        for line in profile:
            line = line.rstrip("\n")
            if not line:
                continue
            if line.startswith("positions:"):
                positions = len(line.split()) - 1
            elif line.startswith("fn="):
                function = name(line[3:])
            elif line.startswith("cfn="):
                name(line[4:])
            elif line.startswith("calls="):
                call_line = True
            elif line[0] in "0123456789+-*":
                fields = line.split()
                position = fields[0]
                if position[0] == "+":
                    address += int(position[1:], 0)
                elif position[0] == "-":
                    address -= int(position[1:], 0)
                elif position != "*":
                    address = int(position, 0)
                # The line after calls= carries the call's inclusive cost, not this instruction's.
                if call_line:
                    call_line = False
                    continue
                cost[address] += int(fields[positions]) if len(fields) > positions else 0
                function_of[address] = function
    return cost, function_of


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "linux-bench"))
    parser.add_argument("--filter", default="^Query/1x50$", help="the query_bench benchmark")
    parser.add_argument("--function", default="PtIOLite::GetForgemontAppInfoProperty*",
                        help="the call whose code is counted (callgrind's --toggle-collect)")
    parser.add_argument("--top", type=int, default=25, help="functions listed")
    options = parser.parse_args()

    bench = os.path.join(options.build, "bench", "query_bench")
    if not os.path.exists(bench):
        sys.exit(f"{bench} is missing: build the preset linux-bench first")
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes",
                        f"--callgrind-out-file={output}", f"--toggle-collect={options.function}",
                        bench, f"--benchmark_filter={options.filter}",
                        "--benchmark_min_time=0.05", "--benchmark_repetitions=1"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        cost, function_of = read_profile(output)

    # The calls: how often the counted function's first instruction ran.
    prefix = options.function.rstrip("*")
    entries = [address for address, function in function_of.items()
               if function is not None and function.startswith(prefix)]
    if not entries:
        sys.exit(f"no call of {options.function} was collected")
    calls = cost[min(entries)]
    every_call = {address for address, count in cost.items() if count * 2 >= calls}
    lines = {address // LINE for address in every_call}
    print(f"{options.filter} in {options.function}: {calls} calls, "
          f"{sum(cost.values()) / calls:,.0f} instructions a call; run by every call: "
          f"{len(every_call):,} distinct instructions on {len(lines)} cache lines of {LINE} bytes")
    print()
    print("| cache lines | instructions | function |")
    print("|---|---|---|")
    per_function = collections.defaultdict(set)
    for address in every_call:
        per_function[function_of[address]].add(address)
    rows = sorted(((len({a // LINE for a in addresses}), len(addresses), function)
                   for function, addresses in per_function.items()), reverse=True)
    for line_count, instructions, function in rows[:options.top]:
        print(f"| {line_count} | {instructions} | {function[:110]} |")


if __name__ == "__main__":
    main()
