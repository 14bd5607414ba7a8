#!/usr/bin/env python3
"""jami's file path against openssl enc -aes-128-ctr: wall time in alternating runs (our
fsync included), anonymous memory, a file under a memory limit, and input from a pipe.

    bench/jami_bench.py [--jami build/native/cli/jami] [--dir WHERE] [--mib 256] [--runs 7]
                        [--settle] [--raw]

With --settle every timed run starts after an untimed `sync`, so that no command's time takes
in the writeback of the output that the command before it left unwritten.

WHERE (default: a fresh directory under the current one) should be on the file system being
measured: figures depend on it giving huge pages to shared file mappings (see --check-huge).
The memory-limit rows need root (a cgroup of our own) and are left out otherwise.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SETTLE = False  # --settle
RAW = False  # --raw

KEY = ["-K", "00112233445566778899aabbccddeeff", "-iv", "0" * 32]


def openssl(inp, out, decrypt=False):
    return ["openssl", "enc", "-aes-128-ctr"] + (["-d"] if decrypt else []) + KEY + [
        "-in", inp, "-out", out]


class Peak:
    """Samples a process's anonymous resident memory (and, with `huge`, its file memory
    mapped with 2 MiB pages) until it ends."""

    def __init__(self, pid, huge=False):
        self.pid, self.huge = pid, huge
        self.anon_kib = self.pmd_kib = 0
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def field(self, path, name):
        try:
            with open(path) as f:
                for line in f:
                    if line.startswith(name):
                        return int(line.split()[1])
        except OSError:
            return None
        return 0

    def run(self):
        while True:
            anon = self.field(f"/proc/{self.pid}/status", "RssAnon:")
            if anon is None:
                return
            self.anon_kib = max(self.anon_kib, anon)
            if self.huge:
                self.pmd_kib = max(self.pmd_kib,
                                   self.field(f"/proc/{self.pid}/smaps_rollup", "FilePmdMapped:") or 0)
            time.sleep(0.002)


def run(argv, stdin_from=None, memory=False, huge=False, cgroup=None):
    """Runs `argv` (standard input from the file `stdin_from` through `cat` and a pipe, when
    given); its wall time in seconds and its peak anonymous memory in KiB."""
    if SETTLE:
        subprocess.run(["sync"], check=True)
    start = time.perf_counter()
    feeder = None
    if stdin_from:
        feeder = subprocess.Popen(["cat", stdin_from], stdout=subprocess.PIPE)
    pre = None
    if cgroup:
        def pre():
            with open(os.path.join(cgroup, "cgroup.procs"), "w") as f:
                f.write(str(os.getpid()))
    p = subprocess.Popen(argv, stdin=feeder.stdout if feeder else subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, preexec_fn=pre)
    if feeder:
        feeder.stdout.close()
    peak = Peak(p.pid, huge) if memory or huge else None
    status = p.wait()
    wall = time.perf_counter() - start
    if feeder:
        feeder.wait()
    if status != 0:
        sys.exit(f"{' '.join(argv)}: status {status}")
    if peak:
        peak.thread.join()
    return wall, (peak.anon_kib if peak else 0), (peak.pmd_kib if peak else 0)


def alternating(tools, runs):
    """Median wall time of each tool, the tools taking turns in a rotating order."""
    times = {name: [] for name, _ in tools}
    for r in range(runs):
        order = tools[r % len(tools):] + tools[:r % len(tools)]
        for name, job in order:
            times[name].append(job())
    if RAW:
        for name, t in times.items():
            print(f"{name}: " + " ".join(f"{x:.3f}" for x in t))
    return {name: statistics.median(t) for name, t in times.items()}


def write_random(path, mib):
    with open(path, "wb") as f:
        for _ in range(mib):
            f.write(random.randbytes(1 << 20))


def memory_cgroup(limit):
    """A memory cgroup of our own with `limit` bytes (cgroup v2 or v1), or None."""
    if os.geteuid() != 0:
        return None
    for base, key in (("/sys/fs/cgroup/unified", "memory.max"), ("/sys/fs/cgroup", "memory.max"),
                      ("/sys/fs/cgroup/memory", "memory.limit_in_bytes")):
        if not os.path.exists(os.path.join(base, "cgroup.procs")):
            continue
        path = os.path.join(base, f"jami-bench-{os.getpid()}")
        try:
            os.mkdir(path)
            with open(os.path.join(path, key), "w") as f:
                f.write(str(limit))
            return path
        except OSError:
            if os.path.isdir(path):
                os.rmdir(path)
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--jami", default="build/native/cli/jami")
    ap.add_argument("--dir", default=None)
    ap.add_argument("--mib", type=int, default=256)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--check-huge", action="store_true",
                    help="only say whether jami's mapping gets 2 MiB pages here")
    ap.add_argument("--settle", action="store_true",
                    help="an untimed sync before every timed run")
    ap.add_argument("--raw", action="store_true", help="print every timing, not only medians")
    a = ap.parse_args()
    global SETTLE, RAW
    SETTLE, RAW = a.settle, a.raw
    jami = os.path.abspath(a.jami)
    work = tempfile.mkdtemp(prefix="jami-bench-", dir=a.dir or ".")
    try:
        big = os.path.join(work, "big")
        write_random(big, a.mib)
        sealed = os.path.join(work, "big.jami")
        subprocess.run([jami, "encrypt", big, sealed], check=True)
        # The inputs on disk before any run: otherwise their writeback, 30 s later, falls into
        # whichever runs are under way then.
        subprocess.run(["sync"], check=True)
        out = os.path.join(work, "out")

        _, anon, pmd = run([jami, "encrypt", big, out], huge=True, memory=True)
        print(f"huge pages: {pmd >> 10} MiB of the output's mapping in 2 MiB pages; "
              f"anonymous memory {anon / 1024:.1f} MiB")
        if a.check_huge:
            return

        rows = []

        def row(what, tools, baseline):
            medians = alternating(tools, a.runs)
            for name, _ in tools:
                rows.append((what, name, medians[name], medians[name] / medians[baseline]))

        sync = lambda: subprocess.run(["sync"], check=True)
        def timed_then_sync(argv):
            def job():
                if SETTLE:
                    subprocess.run(["sync"], check=True)
                start = time.perf_counter()
                subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
                sync()
                return time.perf_counter() - start
            return job

        row(f"encrypt {a.mib} MiB", [
            ("jami encrypt", lambda: run([jami, "encrypt", big, out])[0]),
            ("openssl enc", lambda: run(openssl(big, out))[0]),
            ("openssl enc; sync", timed_then_sync(openssl(big, out))),
        ], "openssl enc")
        row(f"decrypt {a.mib} MiB", [
            ("jami decrypt", lambda: run([jami, "decrypt", sealed, out])[0]),
            ("openssl enc -d", lambda: run(openssl(big, out, decrypt=True))[0]),
        ], "openssl enc -d")
        row(f"encrypt {a.mib} MiB from a pipe", [
            ("cat | jami encrypt -", lambda: run([jami, "encrypt", "-", out], stdin_from=big)[0]),
            ("cat | openssl enc", lambda: run(openssl("/dev/stdin", out), stdin_from=big)[0]),
        ], "cat | openssl enc")

        print(f"\n| what | command | median wall time | × openssl |")
        print("|---|---|---|---|")
        for what, name, t, ratio in rows:
            print(f"| {what} | {name} | {t:.3f} s | {ratio:.2f} |")

        print("\n| command | peak anonymous memory |")
        print("|---|---|")
        for name, argv, pipe in (("jami encrypt", [jami, "encrypt", big, out], None),
                                 ("jami decrypt", [jami, "decrypt", sealed, out], None),
                                 ("jami check", [jami, "check", sealed], None),
                                 ("cat | jami encrypt -", [jami, "encrypt", "-", out], big),
                                 ("openssl enc", openssl(big, out), None)):
            _, anon, _ = run(argv, stdin_from=pipe, memory=True)
            print(f"| {name} | {anon / 1024:.1f} MiB |")

        limited = memory_cgroup(128 << 20)
        print(f"\nmemory cgroup: {limited}")
        if limited is None:
            print("\nmemory limit: left out (needs root and a memory cgroup)")
            return
        try:
            huge_file = os.path.join(work, "big2")
            write_random(huge_file, 512)
            subprocess.run(["sync"], check=True)
            free = statistics.median(run([jami, "encrypt", huge_file, out])[0] for _ in range(3))
            capped = statistics.median(
                run([jami, "encrypt", huge_file, out], cgroup=limited)[0] for _ in range(3))
            print(f"\n512 MiB file: {free:.2f} s unlimited, {capped:.2f} s under a 128 MiB "
                  f"memory cgroup ({capped / free:.2f} ×)")
        finally:
            os.rmdir(limited)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
