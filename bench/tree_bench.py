#!/usr/bin/env python3
"""Builds the same directory trees with wtree, the one-mkdir-per-directory floor, and the
tools a user would otherwise pick; reports median wall time, the ratios to the floor and to
GNU mkdir -p, system calls per directory (strace -c -f) and peak memory.

Usage: bench/tree_bench.py [--runs N] [--trees 5x10,10x3f4x4096,...] [--dir DIR] [--build build/native]
A tree LxC is L levels of C children, in the order wtree takes them (wtree L C ROOT); LxCfNxS
puts N files of S bytes in every leaf, made by wtree on its command line against the floor that
makes them with one create, one write and one close a file.
Each run gets a fresh directory; tools take turns within a round, in a rotating order."""

import argparse
import itertools
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# (levels, children, files per leaf, file size)
TREES = [(5, 10, 0, 0), (10, 3, 0, 0), (16, 2, 0, 0), (1000, 1, 0, 0), (5000, 1, 0, 0),
         (10, 3, 4, 4096)]


def parse_tree(text):
    shape, _, files = text.partition("f")
    levels, children = (int(x) for x in shape.split("x"))
    if not files:
        return levels, children, 0, 0
    count, size = (int(x) for x in files.split("x"))
    return levels, children, count, size


def directories(levels, children):
    return sum(children**k for k in range(1, levels + 1)) + 1  # the root too


def leaves(root, levels, children):
    for idx in itertools.product(range(1, children + 1), repeat=levels):
        yield root + "".join(f"/w{i}" for i in idx)


def tools(build, levels, children, files=0, size=0):
    """name -> function(root) giving (argv, stdin bytes)."""
    wtree = os.path.join(build, "app", "wtree")
    floor = os.path.join(build, "bench", "mkdir_floor")
    if files:
        files_floor = os.path.join(build, "bench", "files_floor")
        return {
            "floor": lambda r: ([files_floor, r, str(levels), str(children), str(files), str(size)],
                                b""),
            "wtree": lambda r: ([wtree, "--files", str(files), "--file-size", str(size),
                                 str(levels), str(children), r + "/"], b""),
        }
    braces = "".join(f"/w{{1..{children}}}" if children > 1 else "/w1" for _ in range(levels))

    def leaf_lines(root):
        return "\n".join(leaves(root, levels, children)).encode() + b"\n"

    return {
        "floor": lambda r: ([floor, r, str(levels), str(children)], b""),
        "wtree": lambda r: ([wtree], f"{levels} {children} {r}/\n".encode()),
        "mkdir -p {braces}": lambda r: (["bash", "-c", f"mkdir -p {r}{braces}"], b""),
        "xargs mkdir -p": lambda r: (["xargs", "mkdir", "-p"], leaf_lines(r)),
        "python os.makedirs": lambda r: (
            [sys.executable, "-c",
             "import os,sys\nfor p in sys.stdin.read().split(): os.makedirs(p, exist_ok=True)"],
            leaf_lines(r)),
    }


def run(argv, data, cwd):
    """(seconds, status, last line of stderr)"""
    start = time.perf_counter()
    p = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    _, err = p.communicate(data)
    seconds = time.perf_counter() - start
    return seconds, p.returncode, err.decode(errors="replace")


def peak_kib(argv, data, cwd):
    """Peak resident memory in KiB, as GNU time reports it (the largest of the command and
    the children it waited for). Measured from a separate process, so that the Python that
    starts it does not count."""
    with tempfile.NamedTemporaryFile(mode="r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv, cwd=cwd, input=data,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(out.read().split()[-1])


def syscalls(argv, data, cwd):
    with tempfile.NamedTemporaryFile(mode="r") as out:
        subprocess.run(["strace", "-c", "-f", "-o", out.name] + argv, cwd=cwd, input=data,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        m = re.search(r"^100\.00\s+\S+\s+\S+\s+(\d+)(?:\s+\d+)?\s+total$", out.read(), re.M)
        return int(m.group(1)) if m else None


def remove(path):
    # rm -rf is several times faster than shutil.rmtree on a hundred thousand directories, and
    # rm -rf handles trees deeper than PATH_MAX. The sync keeps the removal's writeback out of
    # the next run, which it otherwise slows by up to a third.
    subprocess.run(["rm", "-rf", "--", path], check=True)
    subprocess.run(["sync"], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--dir", default=None, help="where the trees are made (default: a temp dir)")
    ap.add_argument("--build", default="build/native")
    ap.add_argument("--no-strace", action="store_true")
    ap.add_argument("--trees", default=None,
                    help="LEVELSxCHILDREN[fFILESxSIZE],... (default: "
                    + ",".join(f"{l}x{c}" + (f"f{n}x{s}" if n else "") for l, c, n, s in TREES) + ")")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    base = tempfile.mkdtemp(prefix="wtree-bench-", dir=args.dir)
    counter = itertools.count()

    def fresh():
        d = os.path.join(base, f"run{next(counter)}")
        os.mkdir(d)
        return d

    print("| tree (levels × children) | directories and files | tool | median wall time | × floor | × mkdir -p | system calls per directory or file | peak memory |")
    print("|---|---|---|---|---|---|---|---|", flush=True)
    try:
        trees = TREES
        if args.trees:
            trees = [parse_tree(t) for t in args.trees.split(",")]
        for levels, children, files, size in trees:
            n = directories(levels, children) + files * children**levels  # directories and files
            ts = tools(args.build, levels, children, files, size)
            times = {name: [] for name in ts}
            failed = {}
            names = list(ts)
            for r in range(args.runs):
                for name in names[r % len(names):] + names[:r % len(names)]:
                    if name in failed:
                        continue
                    d = fresh()
                    argv, data = ts[name]("t")
                    seconds, status, err = run(argv, data, d)
                    if status != 0:
                        why = err.strip().splitlines()[-1] if err.strip() else f"status {status}"
                        failed[name] = why if len(why) <= 80 else "…" + why[-60:]
                    else:
                        times[name].append(seconds)
                    remove(d)
            # A ratio to a tool that failed on this tree (the floor's whole paths grow past
            # PATH_MAX on deep chains; brace expansion overflows the argument list on wide
            # trees) is left empty.
            floor = statistics.median(times["floor"]) if times["floor"] else None
            mkdir_p = times.get("mkdir -p {braces}")
            mkdir_p = statistics.median(mkdir_p) if mkdir_p else None

            def ratio(med, to):
                return f"{med / to:.2f}" if to else ""

            for name in names:
                label = f"{levels} × {children}"
                if files:
                    label += f", {files} × {size} B files a leaf"
                if name in failed:
                    print(f"| {label} | {n} | {name} | fails: {failed[name]} | | | | |")
                    continue
                med = statistics.median(times[name])
                argv, data = ts[name]("t")
                d = fresh()
                peak = peak_kib(argv, data, d)
                remove(d)
                calls = "—"
                if not args.no_strace:
                    d = fresh()
                    c = syscalls(argv, data, d)
                    remove(d)
                    calls = f"{c / n:.3f}" if c else "?"
                print(f"| {label} | {n} | {name} | {med:.3f} s | {ratio(med, floor)} | {ratio(med, mkdir_p)} "
                      f"| {calls} | {peak / 1024:.1f} MiB |", flush=True)
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
