#!/usr/bin/env python3
"""What --jobs buys: the same tree made with 1, 2, 4, 8 and 16 jobs side by side on a mount of
bench/latency_fs (a passthrough file system that sleeps a fixed time in mkdir, create, getattr,
open and write, as a network share would), every tree checked identical, and the speed-ups; then
one job against more on the local disk (with files in the leaves when asked).

Usage: bench/jobs_bench.py [--build build/native] [--latency-us 1000] [--tree 3x12]
                           [--jobs 1,2,4,8,16] [--runs 3] [--local-tree 5x10] [--local-runs 5]
                           [--local-jobs 1,2,4] [--local-files N --local-file-size SIZE]
                           [--dir DIR] [--skip-fuse] [--skip-local]
A tree LxC is L levels of C children (wtree L C ROOT). Mounting needs root or fusermount3.
Prints the median wall time of each job count and its speed-up over one job."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def shape(text):
    levels, children = (int(x) for x in text.split("x"))
    return levels, children


def listing(root):
    out = []
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root)
        out.append(rel + "/")
        out.extend(os.path.join(rel, f) + " " + str(os.path.getsize(os.path.join(here, f)))
                   for f in files)
    return sorted(out)


def run_wtree(wtree, jobs, levels, children, root, extra=()):
    start = time.perf_counter()
    p = subprocess.run([wtree, "--jobs", str(jobs), *extra, str(levels), str(children), root + "/"],
                       capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit(f"wtree --jobs {jobs} failed ({p.returncode}): {p.stderr.strip()}")
    return seconds


def mount(latency_fs, backing, mnt, latency_us):
    cmd = [latency_fs, backing, str(latency_us), mnt, "-f", "-o", "max_threads=64"]
    proc = subprocess.Popen(cmd, stderr=subprocess.PIPE, text=True)
    for _ in range(100):
        if os.path.ismount(mnt):
            return proc
        if proc.poll() is not None:
            sys.exit("latency_fs did not mount: " + proc.stderr.read().strip())
        time.sleep(0.05)
    proc.terminate()
    sys.exit("latency_fs did not mount within 5 s")


def unmount(proc, mnt):
    tool = ["umount", mnt] if os.geteuid() == 0 else ["fusermount3", "-u", mnt]
    subprocess.run(tool, check=False)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.terminate()
        proc.wait()


def table(title, rows):
    print(f"\n{title}\n")
    print("| jobs | median wall time | runs | speed-up over 1 job |")
    print("|---|---|---|---|")
    base = statistics.median(rows[0][1])
    for jobs, times in rows:
        m = statistics.median(times)
        print(f"| {jobs} | {m:.3f} s | {', '.join(f'{t:.3f}' for t in times)} | {base / m:.2f} × |")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default="build/native")
    ap.add_argument("--latency-us", type=int, default=1000)
    ap.add_argument("--tree", default="3x12", help="LEVELSxCHILDREN on the latency rig")
    ap.add_argument("--jobs", default="1,2,4,8,16")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--local-tree", default="5x10", help="LEVELSxCHILDREN on the local disk")
    ap.add_argument("--local-runs", type=int, default=5)
    ap.add_argument("--local-jobs", default="1,2,4")
    ap.add_argument("--local-files", type=int, default=0)
    ap.add_argument("--local-file-size", default="0")
    ap.add_argument("--dir", default=None, help="where to work (the local disk's figures)")
    ap.add_argument("--skip-fuse", action="store_true")
    ap.add_argument("--skip-local", action="store_true")
    a = ap.parse_args()
    wtree = os.path.join(a.build, "app", "wtree")
    latency_fs = os.path.join(a.build, "bench", "latency_fs")
    jobs_list = [int(j) for j in a.jobs.split(",")]
    work = tempfile.mkdtemp(prefix="wtree-jobs-", dir=a.dir)
    try:
        if not a.skip_fuse:
            if not os.path.exists("/dev/fuse"):
                sys.exit("no /dev/fuse here: the latency rig cannot be mounted")
            levels, children = shape(a.tree)
            backing, mnt = os.path.join(work, "backing"), os.path.join(work, "mnt")
            os.mkdir(backing)
            os.mkdir(mnt)
            proc = mount(latency_fs, backing, mnt, a.latency_us)
            try:
                times = {j: [] for j in jobs_list}
                reference = None
                for r in range(a.runs):
                    for j in jobs_list:  # side by side on the one mount, fresh roots each run
                        root = os.path.join(mnt, f"r{r}j{j}")
                        times[j].append(run_wtree(wtree, j, levels, children, root))
                        tree = listing(os.path.join(backing, f"r{r}j{j}"))
                        if reference is None:
                            reference = tree
                        elif tree != reference:
                            sys.exit(f"the tree of {j} jobs differs from the first")
                table(f"{a.tree} ({len(reference) - 1} directories below the root), "
                      f"{a.latency_us} µs per call, latency_fs with max_threads=64",
                      [(j, times[j]) for j in jobs_list])
            finally:
                unmount(proc, mnt)
        if not a.skip_local:
            levels, children = shape(a.local_tree)
            local_jobs = [int(j) for j in a.local_jobs.split(",")]
            extra = ("--files", str(a.local_files), "--file-size", a.local_file_size)
            times = {j: [] for j in local_jobs}
            reference = None
            for r in range(a.local_runs):
                # Each run in another order, so that no job count always goes first.
                order = local_jobs[r % len(local_jobs):] + local_jobs[:r % len(local_jobs)]
                for j in order:
                    root = os.path.join(work, f"local{r}j{j}")
                    times[j].append(run_wtree(wtree, j, levels, children, root, extra))
                    tree = listing(root)
                    if reference is None:
                        reference = tree
                    elif tree != reference:
                        sys.exit(f"the local tree of {j} jobs differs")
                    shutil.rmtree(root)
            files = (f", {a.local_files} files of {a.local_file_size} bytes a leaf"
                     if a.local_files else "")
            table(f"{a.local_tree} ({len(reference) - 1} entries below the root{files}), "
                  "local disk", [(j, times[j]) for j in local_jobs])
            for j in local_jobs[1:]:
                ratio = statistics.median(times[j]) / statistics.median(times[local_jobs[0]])
                print(f"--jobs {j} takes {ratio:.3f} × the time of {local_jobs[0]} job(s)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
