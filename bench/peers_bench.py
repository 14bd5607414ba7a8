#!/usr/bin/env python3
"""wtree's phases of one kind beside the peers a storage engineer would run on the same number
of entries, rates as metadata benchmarks give them (one kind a phase: count over that phase's
time), on the local disk:

- in one directory: wtree `--phases create,stat,unlink --files F 0 1` against fio's
  filecreate, filestat and filedelete engines (one job, F files in one directory; fio lays out
  many files slowly, hence a count of its own);
- in D directories: wtree `--phases mkdir,create,stat,unlink,rmdir --files N/D 1 D` against
  bonnie++ -n N/1024:0:0:D (its sequential create, stat and delete of empty files).

Each tool runs --runs times, the tools taking turns; the table gives the median rate of each.
Needs fio and bonnie++ (scripts/setup bench installs them).

Usage: bench/peers_bench.py [--build build/native] [--dir WHERE] [--runs 3] [--entries 65536]
                            [--dirs 16] [--fio-entries 16384]"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def run(args, cwd=None):
    p = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit(f"{' '.join(args)}: status {p.returncode}\n{p.stderr[-2000:]}")
    return p.stdout


def sync():
    os.sync()


def wtree_rates(wtree, work, phases, files, levels, children):
    """The rate of each phase's own kind, from the results file."""
    root = os.path.join(work, "t") + "/"
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    sync()
    results = os.path.join(work, "r.json")
    run([wtree, "--phases", phases, "--json", results, "--files", str(files), str(levels),
         str(children), root])
    rates = {}
    with open(results) as f:
        for r in json.load(f)["records"]:
            op = r["operations"].get(r["phase"])
            if op is not None:
                rates[r["phase"]] = op["per_second"]
    shutil.rmtree(root, ignore_errors=True)
    return rates


def fio_rate(work, engine, files):
    """fio's rate for one engine: its files over its job's run time."""
    d = os.path.join(work, "fio")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    sync()
    out = run(["fio", "--name=peer", f"--ioengine={engine}", f"--nrfiles={files}",
               "--filesize=4k", "--bs=4k", "--openfiles=1", f"--directory={d}",
               "--output-format=json"])
    job = json.loads(out[out.index("{"):])["jobs"][0]
    seconds = job["job_runtime"] / 1000.0
    shutil.rmtree(d, ignore_errors=True)
    return files / seconds if seconds > 0 else None


def bonnie_rates(work, files, dirs):
    """bonnie++'s sequential create, stat and delete of empty files, a second ("+++++": too
    fast for it to time: none)."""
    d = os.path.join(work, "bonnie")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    sync()
    args = ["bonnie++", "-d", d, "-s", "0", "-n", f"{files // 1024}:0:0:{dirs}", "-q", "-x", "1"]
    if os.geteuid() == 0:
        args += ["-u", "root"]
    fields = run(args).strip().splitlines()[-1].split(",")
    at = fields.index(str(dirs), fields.index(str(files // 1024)))
    shutil.rmtree(d, ignore_errors=True)

    def rate(k):
        v = fields[at + 1 + 2 * k]
        return float(v) if v and "+" not in v else None

    return {"create": rate(0), "stat": rate(1), "unlink": rate(2)}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default="build/native")
    ap.add_argument("--dir", default=None, help="where to work (a directory on the local disk)")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--entries", type=int, default=65536, help="files, a multiple of 1024")
    ap.add_argument("--dirs", type=int, default=16)
    ap.add_argument("--fio-entries", type=int, default=16384, help="files in fio's directory")
    a = ap.parse_args()
    for tool in ("fio", "bonnie++"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing: scripts/setup bench installs it")
    wtree = os.path.abspath(os.path.join(a.build, "app", "wtree"))
    work = tempfile.mkdtemp(prefix="wtree-peers-", dir=a.dir)
    n, d, f = a.entries, a.dirs, a.fio_entries
    rates = {}  # (layout, tool) -> phase -> [rates]

    def note(layout, tool, got):
        for phase, v in got.items():
            if v is not None:
                rates.setdefault((layout, tool), {}).setdefault(phase, []).append(v)

    try:
        for i in range(a.runs):
            turns = [
                lambda: note("flat", "wtree", wtree_rates(wtree, work, "create,stat,unlink", f, 0, 1)),
                lambda: note("flat", "fio", {p: fio_rate(work, e, f) for p, e in
                                             (("create", "filecreate"), ("stat", "filestat"),
                                              ("unlink", "filedelete"))}),
                lambda: note("dirs", "wtree", wtree_rates(wtree, work, "mkdir,create,stat,unlink,rmdir",
                                                          n // d, 1, d)),
                lambda: note("dirs", "bonnie++", bonnie_rates(work, n, d)),
            ]
            for turn in turns[i % len(turns):] + turns[:i % len(turns)]:
                turn()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    kinds = ("mkdir", "create", "stat", "unlink", "rmdir")
    print(f"### Peers: empty files, local disk, median of {a.runs} runs, operations a second\n")
    print("| files, layout | tool | " + " | ".join(kinds) + " |")
    print("|---|---|" + "---|" * len(kinds))
    for (layout, tool), got in sorted(rates.items()):
        where = f"{f}, one directory" if layout == "flat" else f"{n}, {d} directories"
        cells = [f"{statistics.median(got[k]):,.0f}" if k in got else "" for k in kinds]
        print(f"| {where} | {tool} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
