#!/usr/bin/env python3
"""Checking, verifying and removing a tree, each against the tool a user would otherwise run:
  1. wtree --remove of the LxC tree (one job) against rm -rf, on the local disk: a fresh,
     identical tree made and synced before every timed run; system calls per directory from
     strace -c -f in one extra run each;
  2. wtree --check of the same tree against find ROOT -type d | wc -l, warm cache, alternating;
  3. wtree --verify of a tree with files against find ROOT -type f -print0 | xargs -0 cat | wc -c
     over the same files, warm cache, alternating: MiB/s of each;
  4. on a mount of bench/latency_fs (a fixed sleep in mkdir, create, getattr, open and write),
     wtree --remove (and --check) of the 3x12 tree with 1 job against 8: the speed-up;
  5. peak resident memory (GNU time, %M) of make, --check, --verify and --remove on two sizes.

Usage: bench/ops_bench.py [--build build/native] [--dir WHERE] [--runs 3] [--tree 5x10]
                          [--files-tree 3x10] [--files 4] [--file-size 256K]
                          [--fuse-tree 3x12] [--fuse-jobs 1,8] [--latency-us 1000]
                          [--mem-trees 4x10,5x10] [--mem-files 1] [--mem-file-size 4K]
                          [--skip-remove] [--skip-check] [--skip-verify] [--skip-fuse]
                          [--skip-memory] [--no-strace]
A tree LxC is L levels of C children (wtree L C ROOT/). The latency rig needs root or
fusermount3. Every timed figure is the median of --runs runs; the tools take turns, each run
in the other order. Nothing is written to any file but under the working directory."""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Shapes, and mounting the latency rig, as the jobs benchmark has them.
from jobs_bench import mount, shape, unmount


def size_bytes(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    text = text.strip().upper()
    if text and text[-1] in units:
        return int(text[:-1]) * units[text[-1]]
    return int(text)


def count_dirs(levels, children):
    """Directories below the root."""
    return sum(children**k for k in range(1, levels + 1))


def run(cmds, cwd=None):
    """Runs one command or a pipeline (a list of argv lists), each stage's output into the next,
    the last one's collected. Returns (wall seconds, the last stage's standard output, statuses,
    processor seconds: user and system of every stage and the children it waited for)."""
    if isinstance(cmds[0], str):
        cmds = [cmds]
    start = time.perf_counter()
    procs = []
    prev = None
    for i, argv in enumerate(cmds):
        p = subprocess.Popen(argv, cwd=cwd, stdin=prev.stdout if prev else subprocess.PIPE,
                             stdout=subprocess.PIPE)
        if prev is None:
            p.stdin.close()
        else:
            prev.stdout.close()  # the next stage holds it now
        procs.append(p)
        prev = p
    out = procs[-1].stdout.read()
    procs[-1].stdout.close()
    statuses, cpu = [], 0.0
    for p in procs:
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        statuses.append(p.returncode)
        cpu += usage.ru_utime + usage.ru_stime
    return time.perf_counter() - start, out, statuses, cpu


def must(cmds, what, cwd=None):
    """(wall seconds, standard output, processor seconds); ends the benchmark on a failure."""
    seconds, out, statuses, cpu = run(cmds, cwd)
    if any(statuses):
        sys.exit(f"{what} failed: statuses {statuses}")
    return seconds, out, cpu


def sync():
    subprocess.run(["sync"], check=True)


def peak_kib(argv, work):
    """Peak resident set in KiB of one command, as GNU time reports it."""
    with tempfile.NamedTemporaryFile(mode="r", dir=work, prefix="time-") as out:
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv,
                           capture_output=True)
        if p.returncode != 0:
            sys.exit(f"{' '.join(argv)} failed ({p.returncode}): {p.stderr.decode().strip()}")
        return int(out.read().split()[-1])


def syscalls(argv, work):
    """(all system calls, the four most frequent as 'name count') of one command and its
    children, from strace -c -f."""
    with tempfile.NamedTemporaryFile(mode="r", dir=work, prefix="strace-") as out:
        p = subprocess.run(["strace", "-c", "-f", "-o", out.name] + argv, capture_output=True)
        if p.returncode != 0:
            sys.exit(f"strace {' '.join(argv)} failed ({p.returncode})")
        text = out.read()
    total = re.search(r"^100\.00\s+\S+\s+\S+\s+(\d+)(?:\s+\d+)?\s+total$", text, re.M)
    rows = re.findall(r"^\s*\d+\.\d+\s+\S+\s+\S+\s+(\d+)(?:\s+\d+)?\s+(\w+)$", text, re.M)
    rows = sorted(((int(n), name) for n, name in rows if name != "total"), reverse=True)
    return (int(total.group(1)) if total else None), ", ".join(f"{name} {n}" for n, name in rows[:4])


def rounds(names, runs):
    """Each run the tools in another order, so that none always goes first."""
    for r in range(runs):
        k = r % len(names)
        yield r, names[k:] + names[:k]


def fmt_runs(times):
    return ", ".join(f"{t:.3f}" for t in times)


def make_tree(wtree, levels, children, root, extra=(), jobs=1):
    must([wtree, "--jobs", str(jobs), *extra, str(levels), str(children), root + "/"],
         f"making {root}")


# 1. Removing on the local disk (and, to see the file system's waits apart, on a tmpfs) ------

def bench_remove(a, wtree, work, where="local disk", strace=True):
    levels, children = shape(a.tree)
    n = count_dirs(levels, children)
    tools = {
        "wtree --remove": lambda r: [wtree, "--remove", str(levels), str(children), r + "/"],
        "rm -rf": lambda r: ["rm", "-rf", "--", r],
    }
    times = {name: [] for name in tools}
    cpus = {name: [] for name in tools}
    for r, order in rounds(list(tools), a.runs):
        for name in order:
            root = os.path.join(work, f"rm{r}")
            make_tree(wtree, levels, children, root)
            sync()
            seconds, _, cpu = must(tools[name](root), name)
            times[name].append(seconds)
            cpus[name].append(cpu)
            if name == "wtree --remove":
                left = os.listdir(root)
                if left:
                    sys.exit(f"wtree --remove left {len(left)} entries in the root")
                os.rmdir(root)
            elif os.path.exists(root):
                sys.exit("rm -rf left the root")
            sync()  # the removal's writeback stays out of the next run
    calls = {}
    if strace and not a.no_strace:
        for name, argv in tools.items():
            root = os.path.join(work, "rm-strace")
            make_tree(wtree, levels, children, root)
            sync()
            calls[name] = syscalls(argv(root), work)
            if os.path.exists(root):  # wtree leaves the root, empty
                os.rmdir(root)
            sync()
    print(f"\n### Removing {a.tree} ({n:,} directories below the root), {where}, one job\n")
    print("| tool | median wall time | runs | × rm -rf | median processor time (user + system) "
          "| system calls per directory | most frequent calls |")
    print("|---|---|---|---|---|---|---|")
    base = statistics.median(times["rm -rf"])
    for name in tools:
        m = statistics.median(times[name])
        # rm -rf removes the root too: one directory more.
        total, top = calls.get(name, (None, ""))
        per = f"{total / (n + (name == 'rm -rf')):.3f}" if total else "—"
        print(f"| `{name}` | {m:.3f} s | {fmt_runs(times[name])} | {m / base:.2f} | "
              f"{statistics.median(cpus[name]):.3f} s | {per} | {top} |")
    ratio = statistics.median(times["wtree --remove"]) / base
    print(f"\nTarget ≤ 0.80 × rm -rf ({where}): {'met' if ratio <= 0.8 else 'NOT met'} "
          f"({ratio:.2f} ×)", flush=True)


def bench_remove_tmpfs(a, wtree, work):
    """The same race on a tmpfs of our own: no journal, no disk, only the kernel's work."""
    if os.geteuid() != 0:
        print("\n(not root: no tmpfs mounted, its removal table left out)")
        return
    mnt = os.path.join(work, "tmpfs")
    os.mkdir(mnt)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1g,mode=700", "wtree-ops", mnt],
                   check=True)
    try:
        bench_remove(a, wtree, mnt, where="tmpfs", strace=False)
    finally:
        subprocess.run(["umount", mnt], check=False)


# 2. Checking on the local disk --------------------------------------------------------------

def bench_check(a, wtree, work):
    levels, children = shape(a.tree)
    n = count_dirs(levels, children)
    root = os.path.join(work, "check")
    make_tree(wtree, levels, children, root)
    sync()
    tools = {
        "wtree --check": [wtree, "--check", str(levels), str(children), root + "/"],
        "find ROOT -type d | wc -l": [["find", root, "-type", "d"], ["wc", "-l"]],
        "wtree --check --jobs 2": [wtree, "--check", "--jobs", "2", str(levels), str(children),
                                   root + "/"],
    }
    for name, cmds in tools.items():  # warm the cache, and see that each answers right
        _, out, _ = must(cmds, name)
        if name.startswith("find") and int(out) != n + 1:
            sys.exit(f"find counted {int(out)} directories, not {n + 1}")
    times = {name: [] for name in tools}
    cpus = {name: [] for name in tools}
    for _, order in rounds(list(tools), a.runs):
        for name in order:
            seconds, _, cpu = must(tools[name], name)
            times[name].append(seconds)
            cpus[name].append(cpu)
    calls = {}
    if not a.no_strace:
        calls["wtree --check"] = syscalls(tools["wtree --check"], work)
        calls["find ROOT -type d | wc -l"] = syscalls(
            ["sh", "-c", f"find '{root}' -type d | wc -l"], work)
    print(f"\n### Checking {a.tree} ({n:,} directories below the root), local disk, warm cache\n")
    print("| tool | median wall time | runs | × find | median processor time (user + system) "
          "| system calls per directory | most frequent calls |")
    print("|---|---|---|---|---|---|---|")
    base = statistics.median(times["find ROOT -type d | wc -l"])
    for name in tools:
        m = statistics.median(times[name])
        total, top = calls.get(name, (None, ""))
        per = f"{total / (n + 1):.3f}" if total else "—"
        print(f"| `{name}` | {m:.3f} s | {fmt_runs(times[name])} | {m / base:.2f} | "
              f"{statistics.median(cpus[name]):.3f} s | {per} | {top} |")
    ratio = statistics.median(times["wtree --check"]) / base
    print(f"\nTarget ≤ 1.00 × find (one job): {'met' if ratio <= 1.0 else 'NOT met'} ({ratio:.2f} ×)",
          flush=True)
    must([wtree, "--remove", str(levels), str(children), root + "/"], "removing the check tree")
    os.rmdir(root)
    sync()


# 3. Verifying files against cat --------------------------------------------------------------

def bench_verify(a, wtree, work):
    levels, children = shape(a.files_tree)
    leaves = children**levels
    size = size_bytes(a.file_size)
    files = leaves * a.files
    free = shutil.disk_usage(work).free
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_AVPHYS_PAGES")
    # Three times the data free on the disk, and twice in memory so the cache holds it warm.
    while size > 4096 and (3 * files * size > free or 2 * files * size > memory):
        size //= 2
    if size != size_bytes(a.file_size):
        print(f"\n(scaled the files down to {size} bytes: {free >> 20} MiB free on the disk, "
              f"{memory >> 20} MiB of free memory)")
    total = files * size
    root = os.path.join(work, "verify")
    extra = ("--files", str(a.files), "--file-size", str(size))
    make_tree(wtree, levels, children, root, extra)
    sync()
    plan = [*extra, str(levels), str(children), root + "/"]
    tools = {
        "wtree --verify": [wtree, "--verify", *plan],
        "find -type f -print0 | xargs -0 cat | wc -c":
            [["find", root, "-type", "f", "-print0"], ["xargs", "-0", "cat"], ["wc", "-c"]],
        "wtree --verify --jobs 2": [wtree, "--verify", "--jobs", "2", *plan],
    }
    for name, cmds in tools.items():  # warm the cache, and see that each answers right
        _, out, _ = must(cmds, name)
        if name.startswith("find") and int(out) != total:
            sys.exit(f"cat read {int(out)} bytes, not {total}")
    times = {name: [] for name in tools}
    cpus = {name: [] for name in tools}
    for _, order in rounds(list(tools), a.runs):
        for name in order:
            seconds, _, cpu = must(tools[name], name)
            times[name].append(seconds)
            cpus[name].append(cpu)
    mib = total / (1 << 20)
    print(f"\n### Verifying {a.files_tree} with {a.files} files of {size:,} bytes a leaf "
          f"({files:,} files, {mib:,.0f} MiB), local disk, warm cache\n")
    print("| tool | median wall time | runs | MiB/s | × cat's rate "
          "| median processor time (user + system) |")
    print("|---|---|---|---|---|---|")
    cat_rate = mib / statistics.median(times["find -type f -print0 | xargs -0 cat | wc -c"])
    for name in tools:
        m = statistics.median(times[name])
        print(f"| `{name}` | {m:.3f} s | {fmt_runs(times[name])} | {mib / m:,.0f} | "
              f"{mib / m / cat_rate:.2f} | {statistics.median(cpus[name]):.3f} s |")
    ratio = mib / statistics.median(times["wtree --verify"]) / cat_rate
    print(f"\nTarget ≥ 0.90 × cat's rate (one job): {'met' if ratio >= 0.9 else 'NOT met'} "
          f"({ratio:.2f} ×)", flush=True)
    must([wtree, "--remove", *plan], "removing the verify tree")
    os.rmdir(root)
    sync()


# 4. The latency rig ------------------------------------------------------------------------

def bench_fuse(a, wtree, work):
    if not os.path.exists("/dev/fuse"):
        sys.exit("no /dev/fuse here: the latency rig cannot be mounted")
    latency_fs = os.path.join(a.build, "bench", "latency_fs")
    levels, children = shape(a.fuse_tree)
    n = count_dirs(levels, children)
    jobs = [int(j) for j in a.fuse_jobs.split(",")]
    backing, mnt = os.path.join(work, "backing"), os.path.join(work, "mnt")
    os.mkdir(backing)
    os.mkdir(mnt)
    proc = mount(latency_fs, backing, mnt, a.latency_us)
    times = {(op, j): [] for op in ("check", "remove") for j in jobs}
    try:
        for r, order in rounds(jobs, a.runs):
            for j in order:
                name = f"r{r}j{j}"
                root = os.path.join(mnt, name)
                make_tree(wtree, levels, children, root, jobs=max(jobs))
                for op in ("check", "remove"):
                    # libfuse keeps names and attributes for 1 s: let what the step before
                    # looked up run out, so that every run starts from the same cache.
                    time.sleep(a.settle)
                    argv = [wtree, f"--{op}", "--jobs", str(j), str(levels), str(children),
                            root + "/"]
                    times[(op, j)].append(must(argv, f"wtree --{op} --jobs {j}")[0])
                left = os.listdir(os.path.join(backing, name))
                if left:
                    sys.exit(f"wtree --remove --jobs {j} left {len(left)} entries")
                os.rmdir(root)
    finally:
        unmount(proc, mnt)
    print(f"\n### {a.fuse_tree} ({n:,} directories below the root) on latency_fs, "
          f"{a.latency_us} µs per call, max_threads=64\n")
    print("| operation | jobs | median wall time | runs | per directory | speed-up over 1 job |")
    print("|---|---|---|---|---|---|")
    for op in ("remove", "check"):
        base = statistics.median(times[(op, jobs[0])])
        for j in jobs:
            m = statistics.median(times[(op, j)])
            print(f"| {op} | {j} | {m:.3f} s | {fmt_runs(times[(op, j)])} | "
                  f"{m / n * 1000:.2f} ms | {base / m:.2f} × |")
    speedup = statistics.median(times[("remove", jobs[0])]) / statistics.median(
        times[("remove", jobs[-1])])
    print(f"\nTarget: remove ≥ 6 × faster with {jobs[-1]} jobs than with {jobs[0]}: "
          f"{'met' if speedup >= 6 else 'NOT met'} ({speedup:.2f} ×)", flush=True)


# 5. Memory ---------------------------------------------------------------------------------

def bench_memory(a, wtree, work):
    extra = ["--files", str(a.mem_files), "--file-size", a.mem_file_size] if a.mem_files else []
    trees = a.mem_trees.split(",")
    peaks = {}
    for t in trees:
        levels, children = shape(t)
        root = os.path.join(work, "mem")
        plan = [*extra, str(levels), str(children), root + "/"]
        peaks[t] = {
            "make": peak_kib([wtree, *plan], work),
            "check": peak_kib([wtree, "--check", *plan], work),
            "verify": peak_kib([wtree, "--verify", *plan], work),
            "remove": peak_kib([wtree, "--remove", *plan], work),
            "make, 4 jobs": peak_kib([wtree, "--jobs", "4", *plan], work),
            "check, 4 jobs": peak_kib([wtree, "--check", "--jobs", "4", *plan], work),
            "verify, 4 jobs": peak_kib([wtree, "--verify", "--jobs", "4", *plan], work),
            "remove, 4 jobs": peak_kib([wtree, "--remove", "--jobs", "4", *plan], work),
        }
        os.rmdir(root)
        sync()
    files = (f", {a.mem_files} file{'s' if a.mem_files > 1 else ''} of {a.mem_file_size} a leaf"
             if a.mem_files else "")
    print(f"\n### Peak resident set (GNU time, %M){files}\n")
    print("| operation | " + " | ".join(
        f"{t.replace('x', ' × ')} ({count_dirs(*shape(t)):,} directories"
        f"{f', {a.mem_files * shape(t)[1] ** shape(t)[0]:,} files' if a.mem_files else ''})"
        for t in trees) + " |")
    print("|---|" + "---|" * len(trees))
    for op in peaks[trees[0]]:
        print(f"| {op} | " + " | ".join(f"{peaks[t][op] / 1024:.1f} MiB" for t in trees)
              + " |")
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default="build/native")
    ap.add_argument("--dir", default=None, help="where to work (a directory on the local disk)")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--tree", default="5x10", help="LEVELSxCHILDREN removed and checked")
    ap.add_argument("--files-tree", default="3x10", help="LEVELSxCHILDREN verified")
    ap.add_argument("--files", type=int, default=4, help="files a leaf of the verified tree")
    ap.add_argument("--file-size", default="256K", help="their size (K, M, G: powers of 1024)")
    ap.add_argument("--fuse-tree", default="3x12")
    ap.add_argument("--fuse-jobs", default="1,8", help="the first is the base of the speed-up")
    ap.add_argument("--latency-us", type=int, default=1000)
    ap.add_argument("--settle", type=float, default=2.0,
                    help="seconds between steps on the rig, past libfuse's 1 s cache")
    ap.add_argument("--mem-trees", default="4x10,5x10")
    ap.add_argument("--mem-files", type=int, default=1)
    ap.add_argument("--mem-file-size", default="4K")
    ap.add_argument("--skip-remove", action="store_true")
    ap.add_argument("--tmpfs", action="store_true",
                    help="also remove on a tmpfs mounted under --dir (root only)")
    ap.add_argument("--skip-check", action="store_true")
    ap.add_argument("--skip-verify", action="store_true")
    ap.add_argument("--skip-fuse", action="store_true")
    ap.add_argument("--skip-memory", action="store_true")
    ap.add_argument("--no-strace", action="store_true")
    a = ap.parse_args()
    wtree = os.path.abspath(os.path.join(a.build, "app", "wtree"))
    a.build = os.path.abspath(a.build)
    if not os.path.exists(wtree):
        sys.exit(f"no {wtree}: build the native preset first")
    work = tempfile.mkdtemp(prefix="wtree-ops-", dir=a.dir)
    started = time.perf_counter()
    try:
        if not a.skip_remove:
            bench_remove(a, wtree, work)
        if a.tmpfs:
            bench_remove_tmpfs(a, wtree, work)
        if not a.skip_check:
            bench_check(a, wtree, work)
        if not a.skip_verify:
            bench_verify(a, wtree, work)
        if not a.skip_fuse:
            bench_fuse(a, wtree, work)
        if not a.skip_memory:
            bench_memory(a, wtree, work)
    finally:
        subprocess.run(["rm", "-rf", "--", work], check=False)
    print(f"\n({time.perf_counter() - started:.0f} s in all)")


if __name__ == "__main__":
    main()
