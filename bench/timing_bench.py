#!/usr/bin/env python3
"""What timing every call costs: wtree making, checking, looking at (the stat phase) and
removing the LxC tree (5x10) with
the per-operation latencies (the default) and without them (--no-latency), the two taking turns
run after run on the local disk; the median wall and processor times of each and their ratio.
Then the peak resident memory (GNU time, %M) of removing the tree with --jobs 8.

Usage: bench/timing_bench.py [--build build/native] [--dir WHERE] [--runs 5] [--tree 5x10]
Making and removing each get a fresh tree, synced first; checking runs on one, warm."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from jobs_bench import shape
from ops_bench import run, sync


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default="build/native")
    ap.add_argument("--dir", default=None, help="where to work (a directory on the local disk)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--tree", default="5x10")
    a = ap.parse_args()
    wtree = os.path.abspath(os.path.join(a.build, "app", "wtree"))
    levels, children = shape(a.tree)
    work = tempfile.mkdtemp(prefix="wtree-timing-", dir=a.dir)
    root = os.path.join(work, "t") + "/"
    tree = [str(levels), str(children), root]
    forms = {"timed": [], "--no-latency": ["--no-latency"]}
    results = {}
    try:
        for op in ("make", "check", "stat", "remove"):
            times = {f: ([], []) for f in forms}
            if op in ("check", "stat"):
                run([wtree] + tree)
            for i in range(a.runs):
                order = list(forms) if i % 2 == 0 else list(reversed(forms))
                for form in order:
                    if op == "make":
                        shutil.rmtree(root, ignore_errors=True)
                        sync()
                    elif op == "remove":
                        run([wtree] + tree)
                        sync()
                    what = {"make": [], "stat": ["--phases", "stat"]}.get(op, ["--" + op])
                    args = [wtree] + forms[form] + what + tree
                    wall, _, statuses, cpu = run(args)
                    if statuses != [0]:
                        sys.exit(f"{' '.join(args)}: status {statuses}")
                    times[form][0].append(wall)
                    times[form][1].append(cpu)
            results[op] = times
        print(f"### Timing every call: {a.tree}, local disk, {a.runs} runs each, alternating\n")
        print("| operation | timed (default): median wall, processor | --no-latency: median wall, processor | × wall | × processor |")
        print("|---|---|---|---|---|")
        for op, times in results.items():
            tw, tc = statistics.median(times["timed"][0]), statistics.median(times["timed"][1])
            nw, nc = statistics.median(times["--no-latency"][0]), statistics.median(times["--no-latency"][1])
            print(f"| {op} | {tw:.3f} s, {tc:.3f} s | {nw:.3f} s, {nc:.3f} s | {tw / nw:.3f} | {tc / nc:.3f} |")
        run([wtree] + tree)
        sync()
        out = subprocess.run(["/usr/bin/time", "-f", "%M", wtree, "--remove", "--jobs", "8"] + tree,
                             capture_output=True, text=True)
        kib = int(out.stderr.strip().splitlines()[-1])
        print(f"\nPeak resident memory, `wtree --remove --jobs 8 {levels} {children}`: {kib / 1024:.1f} MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
