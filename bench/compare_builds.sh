#!/bin/bash
# Two builds of wtree side by side in one run, on a tmpfs of this script's own: making,
# checking, the stat phase, verifying and removing the same trees, one job and four, each
# command's runs alternating between the builds (hyperfine). For a change that should leave
# the speed as it was: the ratios say whether it did.
#
# Usage (as root, for the tmpfs): bench/compare_builds.sh OLD-WTREE NEW-WTREE [RUNS]
set -euo pipefail
old=$(realpath "$1") new=$(realpath "$2") runs=${3:-10}
work=$(mktemp -d)
mnt="$work/tmpfs"
mkdir "$mnt"
mount -t tmpfs -o size=2g,mode=700 wtree-compare "$mnt"
trap 'cd /; umount "$mnt"; rm -rf "$work"' EXIT
cd "$mnt"
both() {  # NAME PREPARE ARGS...: one hyperfine run of both builds with ARGS
  local name=$1 prepare=$2
  shift 2
  echo "== $name: wtree $*"
  hyperfine --runs "$runs" --warmup 1 --output=pipe -N --prepare "$prepare" \
    -n old "$old $*" -n new "$new $*" 2>&1 | grep -vE "^ *(Range|$)" || true
}
# Without a shell for the timed commands (-N), so the preparations are shells of their own.
fresh="rm -rf t"
made="bash -c 'rm -rf t && $new 5 10 t/'"
made_files="bash -c 'rm -rf t && $new --files 4 --file-size 64K 3 10 t/'"
both "make 5 x 10" "$fresh" 5 10 t/
both "make 5 x 10, 4 jobs" "$fresh" --jobs 4 5 10 t/
both "check 5 x 10" "$made" --check 5 10 t/
both "stat phase 5 x 10, 4 jobs" "$made" --phases stat --jobs 4 5 10 t/
both "verify 3 x 10, 4 files of 64 KiB a leaf" "$made_files" --verify --files 4 --file-size 64K 3 10 t/
both "remove 5 x 10" "$made" --remove 5 10 t/
both "remove 5 x 10, 4 jobs" "$made" --remove --jobs 4 5 10 t/
