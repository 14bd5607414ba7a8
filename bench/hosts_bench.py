#!/usr/bin/env python3
"""wtree-mpi across three hosts sharing a network file system, against the same work on one
machine: making, checking (with --verify when the tree has files) and removing an LxC tree in
one --phases run, timed by wtree itself (the phases' seconds), three ways:
  1. hosts:  three ranks, one on each host of tests/app/hosts_rig.sh (network namespaces,
             sshfs over sftp-server behind socat, caches off), the tree on the server's export;
  2. ranks:  three ranks of mpirun on this machine, one local directory;
  3. jobs:   wtree --jobs 3, one process, the same local directory.
The ways take turns, each run in another order; the table gives the median of --runs runs and
each way's time against the local ranks.

Usage: bench/hosts_bench.py [--build build/native] [--runs 3] [--tree 3x12] [--files 0]
                            [--dir WHERE] [--mpirun mpirun]
Needs root (the rig). Nothing is written anywhere but under --dir (a temporary directory of
its own there) and the rig's own temporary directory."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RIG = os.path.join(HERE, "..", "tests", "app", "hosts_rig.sh")
WAYS = ["hosts", "ranks", "jobs"]


def phases_of(results):
    """{phase: seconds} from a results file."""
    with open(results) as f:
        return {r["phase"]: r["seconds"] for r in json.load(f)["records"]}


def run(argv, what):
    p = subprocess.run(argv, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit(f"{what} failed ({p.returncode}): {p.stderr.strip()[:2000]}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build", "native"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--tree", default="3x12")
    ap.add_argument("--files", type=int, default=0)
    ap.add_argument("--dir", default=os.getcwd())
    ap.add_argument("--mpirun", default=shutil.which("mpirun") or "mpirun")
    a = ap.parse_args()
    wtree = os.path.abspath(os.path.join(a.build, "app", "wtree"))
    wtree_mpi = os.path.abspath(os.path.join(a.build, "app", "wtree-mpi"))
    if "WTREE_RIG" not in os.environ:
        # Again, inside the rig: it is there while this runs and torn down after.
        p = subprocess.run([RIG, a.mpirun, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
        sys.exit(p.returncode)

    levels, children = a.tree.split("x")
    check = "verify" if a.files else "check"
    plan = ["--files", str(a.files), levels, children]
    phases = ["--phases", f"make,{check},remove"]
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    os.environ.update(env)
    with tempfile.TemporaryDirectory(dir=a.dir, prefix="hosts-bench-") as work:
        results = os.path.join(work, "r.json")
        local = os.path.join(work, "t") + "/"
        shared = os.path.join(os.environ["WTREE_RIG_COMMON"], "t") + "/"
        commands = {
            "hosts": [os.environ["WTREE_RIG_ACROSS"], wtree_mpi] + phases
            + ["--json", results] + plan + [shared],
            "ranks": [a.mpirun, "--allow-run-as-root", "--oversubscribe", "-n", "3", wtree_mpi]
            + phases + ["--json", results] + plan + [local],
            "jobs": [wtree, "--jobs", "3"] + phases + ["--json", results] + plan + [local],
        }
        times = {w: {p: [] for p in ("make", check, "remove")} for w in WAYS}
        run(commands["hosts"], "warming the rig")
        for i in range(a.runs):
            for w in WAYS[i % 3:] + WAYS[:i % 3]:
                run(commands[w], w)
                for phase, seconds in phases_of(results).items():
                    times[w][phase].append(seconds)

    print(f"tree {levels} x {children}, {a.files} files a leaf; median of {a.runs} runs, "
          "the phases' seconds")
    print()
    print(f"| way | make | {check} | remove | all | x ranks on one directory |")
    print("|---|---|---|---|---|---|")
    medians = {w: {p: statistics.median(v) for p, v in times[w].items()} for w in WAYS}
    base = sum(medians["ranks"].values())
    names = {"hosts": "3 hosts, sshfs (cache off), 1 rank each",
             "ranks": "3 ranks, one machine, one local directory",
             "jobs": "wtree --jobs 3, one process, one local directory"}
    for w in WAYS:
        m = medians[w]
        total = sum(m.values())
        print(f"| {names[w]} | {m['make']:.3f} s | {m[check]:.3f} s | {m['remove']:.3f} s "
              f"| {total:.3f} s | {total / base:.2f} |")


if __name__ == "__main__":
    main()
