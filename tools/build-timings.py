#!/usr/bin/env python3
"""Where a build's time went, from its ninja log: the slowest steps, the time per kind of step,
and the chain of steps that bounded the wall time (from the last step back, each time through
the input that finished last). With the build's CPU seconds, estimates the wall time on a few
core counts: the larger of the CPU time over the cores and the chain.

    tools/build-timings.py <build folder> [CPU seconds] [slowest steps shown]
"""
import subprocess
import sys
from collections import defaultdict
from pathlib import Path


def read_log(build):
    """The last run of each output: output -> (start s, end s)."""
    steps = {}
    with open(build / ".ninja_log") as log:
        for line in log:
            if line.startswith("#"):
                continue
            start, end, _, output, _ = line.rstrip("\n").split("\t")
            steps[output] = (int(start) / 1000, int(end) / 1000)
    return steps


def kind(output):
    if "header_check" in output:
        return "header check"
    if output.endswith(".o"):
        return "test/bench compile" if output.startswith(("tests/", "bench/")) else "library compile"
    if output.endswith((".so", ".a")) or "/lib" in output:
        return "library link"
    return "program link and other"


def inputs_of(build, output):
    query = subprocess.run(["ninja", "-C", str(build), "-t", "query", output],
                           capture_output=True, text=True).stdout
    found, inputs = False, []
    for line in query.splitlines():
        stripped = line.strip()
        if stripped.startswith("input:"):
            found = True
        elif stripped.startswith("outputs:"):
            found = False
        elif found and stripped and not stripped.startswith("|"):
            inputs.append(stripped)
        elif found and stripped.startswith("| "):
            inputs.append(stripped[2:])
    return inputs


def chain(build, steps):
    output = max(steps, key=lambda o: steps[o][1])
    path = []
    while output:
        path.append(output)
        earlier = [i for i in inputs_of(build, output) if i in steps]
        output = max(earlier, key=lambda i: steps[i][1]) if earlier else None
    return path


def main():
    build = Path(sys.argv[1])
    cpu = float(sys.argv[2]) if len(sys.argv) > 2 else None
    shown = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    steps = read_log(build)
    duration = {o: end - start for o, (start, end) in steps.items()}
    print(f"{len(steps)} steps, {sum(duration.values()) / 60:.1f} min of step time")
    kinds = defaultdict(lambda: [0, 0.0])
    for output, seconds in duration.items():
        kinds[kind(output)][0] += 1
        kinds[kind(output)][1] += seconds
    for name, (count, seconds) in sorted(kinds.items(), key=lambda k: -k[1][1]):
        print(f"  {name:24} {count:5} steps {seconds / 60:7.1f} min")
    print(f"slowest {shown}:")
    for output in sorted(duration, key=duration.get, reverse=True)[:shown]:
        print(f"  {duration[output]:7.1f} s  {output}")
    path = chain(build, steps)
    length = sum(duration[o] for o in path)
    print(f"chain of {len(path)} steps, {length / 60:.1f} min:")
    for output in reversed(path):
        print(f"  {duration[output]:7.1f} s  {output}")
    if cpu:
        for cores in (8, 2):
            print(f"estimate on {cores} cores: {max(cpu / cores, length) / 60:.1f} min "
                  f"(CPU {cpu / cores / 60:.1f}, chain {length / 60:.1f})")


main()
