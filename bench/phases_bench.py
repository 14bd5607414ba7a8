#!/usr/bin/env python3
"""The looking phases and the width chosen by measuring, side by side in one run:
  1. stat of the LxC tree (one status call an entry) against find ROOT -printf '', depth first
     and in a random order, on the local disk and on a tmpfs, warm cache; calls an entry;
  2. rename of every leaf directory and back (two renames an entry), calls counted;
  3. --check of the tree without files against find ROOT -type d | wc -l: system calls a
     directory and the time;
  4. --verify of a tree with files against cat of the same files (xargs fed their list);
  5. --jobs auto against fixed widths (1, 2, 4, 8, 16) making, checking and removing a tree in
     one --phases run each, on the local disk, a tmpfs and bench/latency_fs (a fixed sleep a
     call, as a network share); the rule for making auto the default evaluated;
  6. peak resident memory of stat (both orders) and rename on two sizes.

Usage: bench/phases_bench.py [--build build/native] [--dir WHERE] [--runs 3] [--tree 5x10]
                             [--rename-tree 4x10] [--verify-tree 3x10] [--files 4]
                             [--file-size 4K] [--jobs-tree 5x10] [--fuse-tree 3x12]
                             [--widths auto,1,2,4,8,16] [--latency-us 1000]
                             [--mem-trees 4x10,5x10] [--skip SECTION,...] [--no-strace]
SECTION is one of stat, rename, check, verify, jobs, fuse, memory. The tmpfs and the latency
rig need root. Every timed figure is the median of --runs runs; the tools take turns, each run
in another order. Nothing is written anywhere but under the working directory."""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from jobs_bench import mount, shape, unmount
from ops_bench import count_dirs, fmt_runs, make_tree, must, peak_kib, rounds, sync


def call_counts(argv, work):
    """{system call: count} of one command and its children, from strace -c -f."""
    with tempfile.NamedTemporaryFile(mode="r", dir=work, prefix="strace-") as out:
        p = subprocess.run(["strace", "-c", "-f", "-o", out.name] + argv, capture_output=True)
        if p.returncode != 0:
            sys.exit(f"strace {' '.join(argv)} failed ({p.returncode})")
        text = out.read()
    rows = re.findall(r"^\s*\d+\.\d+\s+\S+\s+\S+\s+(\d+)(?:\s+\d+)?\s+(\w+)$", text, re.M)
    return {name: int(n) for n, name in rows}


def top(counts, k=4):
    rows = sorted(((n, name) for name, n in counts.items() if name != "total"), reverse=True)
    return ", ".join(f"{name} {n}" for n, name in rows[:k])


def entries(levels, children, files=0):
    """Entries below the root: directories, and the leaves' files."""
    return count_dirs(levels, children) + files * children**levels


class Tmpfs:
    """A tmpfs of our own under the working directory (root only)."""

    def __init__(self, work, name="tmpfs"):
        self.path = os.path.join(work, name)

    def __enter__(self):
        os.mkdir(self.path)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2g,mode=700", "wtree-phases",
                        self.path], check=True)
        return self.path

    def __exit__(self, *exc):
        subprocess.run(["umount", self.path], check=False)
        os.rmdir(self.path)


def race(tools, runs):
    """Warm every tool once, then time them taking turns: {name: [seconds]}."""
    for name, cmds in tools.items():
        must(cmds, name)
    times = {name: [] for name in tools}
    for _, order in rounds(list(tools), runs):
        for name in order:
            times[name].append(must(tools[name], name)[0])
    return times


def print_race(title, tools, times, base, counts, per_what, n):
    print(f"\n### {title}\n")
    print(f"| tool | median wall time | runs | × {base} | system calls {per_what} "
          "| most frequent calls |")
    print("|---|---|---|---|---|---|")
    b = statistics.median(times[base])
    for name in tools:
        m = statistics.median(times[name])
        c = counts.get(name)
        per = f"{c['total'] / n:.3f}" if c else "—"
        print(f"| `{name}` | {m:.3f} s | {fmt_runs(times[name])} | {m / b:.2f} | {per} | "
              f"{top(c) if c else ''} |")


def verdict(what, ratio, limit):
    print(f"\nTarget {what} ≤ {limit:.2f} ×: {'met' if ratio <= limit else 'NOT met'} "
          f"({ratio:.2f} ×)", flush=True)


# 1. stat ------------------------------------------------------------------------------------

def bench_stat(a, wtree, work, where, strace):
    levels, children = shape(a.tree)
    n = entries(levels, children)
    root = os.path.join(work, "stat")
    make_tree(wtree, levels, children, root)
    sync()
    plan = [str(levels), str(children), root + "/"]
    tools = {
        "wtree --phases stat": [wtree, "--phases", "stat", *plan],
        "wtree --phases stat --order random --seed 7":
            [wtree, "--phases", "stat", "--order", "random", "--seed", "7", *plan],
        "find ROOT -printf ''": ["find", root, "-printf", ""],
    }
    times = race(tools, a.runs)
    counts = {}
    if strace:
        counts = {name: call_counts(argv, work) for name, argv in tools.items()}
    print_race(f"stat of {a.tree} ({n:,} entries below the root), {where}, warm cache, one job",
               tools, times, "find ROOT -printf ''", counts, "an entry", n + 1)
    find = statistics.median(times["find ROOT -printf ''"])
    dfs = statistics.median(times["wtree --phases stat"])
    rnd = statistics.median(times["wtree --phases stat --order random --seed 7"])
    verdict(f"depth-first stat against find ({where})", dfs / find, 1.0)
    print(f"Random order against depth first ({where}): {rnd / dfs:.2f} ×"
          + (f" (target ≤ 1.50 ×: {'met' if rnd / dfs <= 1.5 else 'NOT met'})"
             if where == "tmpfs" else ""), flush=True)
    must([wtree, "--remove", *plan], "removing the stat tree")
    os.rmdir(root)


# 2. rename ----------------------------------------------------------------------------------

def bench_rename(a, wtree, work, where, strace):
    levels, children = shape(a.rename_tree)
    leaves = children**levels
    root = os.path.join(work, "rename")
    make_tree(wtree, levels, children, root)
    sync()
    argv = [wtree, "--phases", "rename", str(levels), str(children), root + "/"]
    must(argv, "warming")
    times = [must(argv, "renaming")[0] for _ in range(a.runs)]
    c = call_counts(argv, work) if strace else None
    m = statistics.median(times)
    renames = (c.get("renameat2", 0) + c.get("renameat", 0) + c.get("rename", 0)) if c else None
    print(f"\n### rename of the {leaves:,} leaves of {a.rename_tree} and back, {where}, one job\n")
    print("| median wall time | runs | renames a second | rename calls a leaf "
          "| system calls a leaf | most frequent calls |")
    print("|---|---|---|---|---|---|")
    per_rename = f"{renames / leaves:.3f}" if c else "—"
    per_call = f"{c['total'] / leaves:.3f}" if c else "—"
    print(f"| {m:.3f} s | {fmt_runs(times)} | {2 * leaves / m:,.0f} | {per_rename} | "
          f"{per_call} | {top(c) if c else ''} |", flush=True)
    if c and renames != 2 * leaves:
        sys.exit(f"{renames} renames, not {2 * leaves}")
    check = [wtree, "--check", str(levels), str(children), root + "/"]
    must(check, "checking the tree after the renames")
    must([wtree, "--remove", str(levels), str(children), root + "/"], "removing the rename tree")
    os.rmdir(root)


# 3. check -----------------------------------------------------------------------------------

def bench_check(a, wtree, work, strace):
    levels, children = shape(a.tree)
    n = count_dirs(levels, children)
    root = os.path.join(work, "check")
    make_tree(wtree, levels, children, root)
    sync()
    plan = [str(levels), str(children), root + "/"]
    tools = {
        "wtree --check": [wtree, "--check", *plan],
        "wtree --check -v": [wtree, "--check", "-v", *plan],
        "find ROOT -type d | wc -l": [["find", root, "-type", "d"], ["wc", "-l"]],
    }
    times = race(tools, a.runs)
    counts = {}
    if strace:
        counts = {name: call_counts(argv, work) for name, argv in list(tools.items())[:2]}
        counts["find ROOT -type d | wc -l"] = call_counts(
            ["sh", "-c", f"find '{root}' -type d | wc -l"], work)
    print_race(f"Checking {a.tree} without files ({n:,} directories below the root), local disk, "
               "warm cache, one job", tools, times, "find ROOT -type d | wc -l", counts,
               "a directory", n + 1)
    base = statistics.median(times["find ROOT -type d | wc -l"])
    verdict("check against find -type d | wc -l", statistics.median(times["wtree --check"]) / base,
            0.5)
    if counts:
        per = counts["wtree --check"]["total"] / (n + 1)
        print(f"Target ≤ 0.50 system calls a directory: {'met' if per <= 0.5 else 'NOT met'} "
              f"({per:.3f})", flush=True)
    must([wtree, "--remove", *plan], "removing the check tree")
    os.rmdir(root)


# 4. verify ----------------------------------------------------------------------------------

def bench_verify(a, wtree, work):
    levels, children = shape(a.verify_tree)
    files = a.files * children**levels
    root = os.path.join(work, "verify")
    extra = ("--files", str(a.files), "--file-size", a.file_size)
    make_tree(wtree, levels, children, root, extra)
    sync()
    listing = os.path.join(work, "files.list")
    with open(listing, "wb") as f:  # the list is made once, outside the timed runs
        for here, _, names in os.walk(root):
            for name in names:
                f.write(os.path.join(here, name).encode() + b"\0")
    plan = [*extra, str(levels), str(children), root + "/"]
    tools = {
        "wtree --verify": [wtree, "--verify", *plan],
        "xargs -0 -a LIST cat | wc -c": [["xargs", "-0", "-a", listing, "cat"], ["wc", "-c"]],
    }
    times = race(tools, a.runs)
    counts = {name: call_counts(argv, work) for name, argv in
              [("wtree --verify", tools["wtree --verify"]),
               ("xargs -0 -a LIST cat | wc -c",
                ["sh", "-c", f"xargs -0 -a '{listing}' cat | wc -c"])]} if not a.no_strace else {}
    print_race(f"Verifying {a.verify_tree} with {a.files} files of {a.file_size} a leaf "
               f"({files:,} files), local disk, warm cache, one job", tools, times,
               "xargs -0 -a LIST cat | wc -c", counts, "a file", files)
    verdict("verify against cat", statistics.median(times["wtree --verify"])
            / statistics.median(times["xargs -0 -a LIST cat | wc -c"]), 0.6)
    must([wtree, "--remove", *plan], "removing the verify tree")
    os.rmdir(root)
    os.unlink(listing)


# 5. --jobs auto -----------------------------------------------------------------------------

def phase_seconds(wtree, width, plan, results, extra=()):
    """{phase: seconds, 'chosen': [widths]} of one make,check,remove run."""
    must([wtree, "--phases", "make,check,remove", "--jobs", width, "--json", results, *extra,
          *plan], f"--jobs {width}")
    with open(results) as f:
        r = json.load(f)
    os.unlink(results)
    out = {"chosen": {}}
    for rec in r["records"]:
        out[rec["phase"]] = rec["seconds"]
    text = json.dumps(r)
    chosen = re.findall(r'"jobs_chosen": (\d+)', text)
    out["chosen"] = sorted({int(c) for c in chosen})
    return out


def bench_jobs(a, wtree, work, where, tree, runs, extra=(), results=None):
    levels, children = shape(tree)
    results = results or os.path.join(work, "r.json")
    widths = a.widths.split(",")
    root = os.path.join(work, "jobs")
    plan = [str(levels), str(children), root + "/"]
    times = {(w, p): [] for w in widths for p in ("make", "check", "remove")}
    chosen = set()
    for _, order in rounds(widths, runs):
        for w in order:
            s = phase_seconds(wtree, w, plan, results, extra)
            for p in ("make", "check", "remove"):
                times[(w, p)].append(s[p])
            if w == "auto":
                chosen.update(s["chosen"])
            if os.listdir(root):
                sys.exit(f"--jobs {w} left entries in the root")
            os.rmdir(root)
            sync()
    print(f"\n### Width: making, checking and removing {tree} "
          f"({count_dirs(levels, children):,} directories below the root), {where}\n")
    print("| jobs | make | check | remove | make, runs |")
    print("|---|---|---|---|---|")
    med = {k: statistics.median(v) for k, v in times.items()}
    for w in widths:
        print(f"| {w} | {med[(w, 'make')]:.3f} s | {med[(w, 'check')]:.3f} s | "
              f"{med[(w, 'remove')]:.3f} s | {fmt_runs(times[(w, 'make')])} |")
    print(f"\n`--jobs auto` chose {', '.join(str(c) for c in sorted(chosen)) or '—'} "
          "(over all its runs and phases)")
    fixed = [w for w in widths if w != "auto"]
    worst = {}
    for p in ("make", "check", "remove"):
        one = med[("1", p)]
        best = min(med[(w, p)] for w in fixed)
        worst[p] = (med[("auto", p)] / one, med[("auto", p)] / best)
        print(f"- {p}: auto takes {worst[p][0]:.2f} × one job, {worst[p][1]:.2f} × the best "
              f"fixed width ({min(fixed, key=lambda w: med[(w, p)])})")
    sys.stdout.flush()
    return worst


def bench_fuse(a, wtree, work):
    if not os.path.exists("/dev/fuse"):
        print("\n(no /dev/fuse: the latency rig is left out)")
        return None
    latency_fs = os.path.join(a.build, "bench", "latency_fs")
    backing, mnt = os.path.join(work, "backing"), os.path.join(work, "mnt")
    os.mkdir(backing)
    os.mkdir(mnt)
    proc = mount(latency_fs, backing, mnt, a.latency_us)
    try:
        # libfuse keeps names and attributes for 1 s: every phase starts past the last one's.
        return bench_jobs(a, wtree, mnt, f"latency_fs, {a.latency_us} µs a call",
                          a.fuse_tree, a.runs, ("--before-phase", "sleep 2"),
                          os.path.join(work, "r.json"))
    finally:
        unmount(proc, mnt)
        shutil.rmtree(backing, ignore_errors=True)
        os.rmdir(mnt)


# 6. memory ----------------------------------------------------------------------------------

def bench_memory(a, wtree, work):
    trees = a.mem_trees.split(",")
    peaks = {}
    for t in trees:
        levels, children = shape(t)
        root = os.path.join(work, "mem")
        plan = [str(levels), str(children), root + "/"]
        make_tree(wtree, levels, children, root)
        peaks[t] = {
            "stat, depth first": peak_kib([wtree, "--phases", "stat", *plan], work),
            "stat, random order": peak_kib(
                [wtree, "--phases", "stat", "--order", "random", "--seed", "7", *plan], work),
            "stat, random order, 4 jobs": peak_kib(
                [wtree, "--phases", "stat", "--order", "random", "--seed", "7", "--jobs", "4",
                 *plan], work),
            "rename": peak_kib([wtree, "--phases", "rename", *plan], work),
            "check, --jobs auto": peak_kib([wtree, "--check", "--jobs", "auto", *plan], work),
        }
        must([wtree, "--remove", *plan], "removing the memory tree")
        os.rmdir(root)
        sync()
    print("\n### Peak resident set (GNU time, %M)\n")
    print("| phase | " + " | ".join(
        f"{t.replace('x', ' × ')} ({count_dirs(*shape(t)):,} directories)" for t in trees) + " |")
    print("|---|" + "---|" * len(trees))
    for op in peaks[trees[0]]:
        print(f"| {op} | " + " | ".join(f"{peaks[t][op] / 1024:.1f} MiB" for t in trees) + " |")
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default="build/native")
    ap.add_argument("--dir", default=None, help="where to work (a directory on the local disk)")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--tree", default="5x10", help="LEVELSxCHILDREN looked at and checked")
    ap.add_argument("--rename-tree", default="4x10")
    ap.add_argument("--verify-tree", default="3x10")
    ap.add_argument("--files", type=int, default=4)
    ap.add_argument("--file-size", default="4K")
    ap.add_argument("--jobs-tree", default="5x10", help="on the local disk and the tmpfs")
    ap.add_argument("--fuse-tree", default="3x12")
    ap.add_argument("--widths", default="auto,1,2,4,8,16")
    ap.add_argument("--latency-us", type=int, default=1000)
    ap.add_argument("--mem-trees", default="4x10,5x10")
    ap.add_argument("--skip", default="", help="sections left out, comma-separated")
    ap.add_argument("--no-strace", action="store_true")
    a = ap.parse_args()
    skip = set(filter(None, a.skip.split(",")))
    a.build = os.path.abspath(a.build)
    wtree = os.path.join(a.build, "app", "wtree")
    if not os.path.exists(wtree):
        sys.exit(f"no {wtree}: build the native preset first")
    root_user = os.geteuid() == 0
    work = tempfile.mkdtemp(prefix="wtree-phases-", dir=a.dir)
    started = time.perf_counter()
    strace = not a.no_strace
    rule = {}
    try:
        if "stat" not in skip:
            bench_stat(a, wtree, work, "local disk", strace)
            if root_user:
                with Tmpfs(work) as t:
                    bench_stat(a, wtree, t, "tmpfs", False)
        if "rename" not in skip:
            bench_rename(a, wtree, work, "local disk", strace)
            if root_user:
                with Tmpfs(work) as t:
                    bench_rename(a, wtree, t, "tmpfs", False)
        if "check" not in skip:
            bench_check(a, wtree, work, strace)
        if "verify" not in skip:
            bench_verify(a, wtree, work)
        if "jobs" not in skip:
            rule["local disk"] = bench_jobs(a, wtree, work, "local disk", a.jobs_tree, a.runs)
            if root_user:
                with Tmpfs(work) as t:
                    rule["tmpfs"] = bench_jobs(a, wtree, t, "tmpfs", a.jobs_tree, a.runs)
        if "fuse" not in skip and root_user:
            rule["latency_fs"] = bench_fuse(a, wtree, work)
        if rule:
            print("\n### Whether --jobs auto may be the default\n")
            ok = True
            for where, worst in rule.items():
                if worst is None:
                    continue
                limit, index, against = ((1.15, 1, "the best fixed width")
                                         if where == "latency_fs" else (1.05, 0, "one job"))
                w = max(worst[p][index] for p in worst)
                met = w <= limit
                ok = ok and met
                print(f"- {where}: at worst {w:.2f} × {against} (≤ {limit:.2f} ×): "
                      f"{'met' if met else 'NOT met'}")
            print(f"\nAuto as the default: {'yes' if ok and len(rule) == 3 else 'no'}",
                  flush=True)
        if "memory" not in skip:
            bench_memory(a, wtree, work)
    finally:
        subprocess.run(["rm", "-rf", "--", work], check=False)
    print(f"\n({time.perf_counter() - started:.0f} s in all)")


if __name__ == "__main__":
    main()
