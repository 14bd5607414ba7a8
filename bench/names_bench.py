#!/usr/bin/env python3
"""What a file's name costs to create: empty files made in 16 directories of 4,096 each (an
exclusive create and a close, relative to the open directory) with wtree's names (f1, f2, ...)
and with names as bonnie++ makes them (a ten-digit number and up to twelve random letters), the
flags otherwise alike, on the local disk. Files a second, two rounds.

Usage: bench/names_bench.py [--dir WHERE]"""

import argparse
import os
import random
import shutil
import string
import tempfile
import time


def rate(work, name_of, flags, mode, dirs=16, per=4096):
    d = tempfile.mkdtemp(dir=work)
    for i in range(dirs):
        os.mkdir(f"{d}/w{i}")
    os.sync()
    t = time.perf_counter()
    for i in range(dirs):
        at = os.open(f"{d}/w{i}", os.O_RDONLY | os.O_DIRECTORY)
        for j in range(per):
            os.close(os.open(name_of(j), flags, mode, dir_fd=at))
        os.close(at)
    seconds = time.perf_counter() - t
    shutil.rmtree(d)
    return dirs * per / seconds


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--dir", default=None, help="where to work (a directory on the local disk)")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="wtree-names-", dir=a.dir)
    rnd = random.Random(1)
    suffix = ["".join(rnd.choice(string.ascii_letters + string.digits)
                      for _ in range(rnd.randint(0, 12))) for _ in range(4096)]
    create = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC | os.O_NOFOLLOW
    forms = {"wtree's names (f1, f2, ...)": lambda j: f"f{j + 1}",
             "bonnie++'s names (0000000001xQhQJ...)": lambda j: f"{j:010d}{suffix[j]}"}
    try:
        print("| names | files a second, round 1 | round 2 |\n|---|---|---|")
        got = {name: [] for name in forms}
        for _ in range(2):
            for name, form in forms.items():
                got[name].append(rate(work, form, create, 0o666))
        for name, rates in got.items():
            print(f"| {name} | " + " | ".join(f"{r:,.0f}" for r in rates) + " |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
