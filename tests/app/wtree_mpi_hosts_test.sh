#!/usr/bin/env bash
# wtree-mpi as it is used: one rank on each of three hosts that share a network file system
# (tests/app/hosts_rig.sh, which runs this), against what wtree alone makes.
#
# Usage: hosts_rig.sh MPIRUN wtree_mpi_hosts_test.sh WTREE-MPI WTREE
set -uo pipefail
[ $# = 2 ] && [ -n "${WTREE_RIG:-}" ] || {
  echo "usage: hosts_rig.sh MPIRUN $0 WTREE-MPI WTREE" >&2
  exit 2
}
wtree_mpi=$1 wtree=$2
rig=$WTREE_RIG common=$WTREE_RIG_COMMON export=$WTREE_RIG_EXPORT

# waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local n=$1
  shift
  until "$@"; do
    ((n-- > 0)) || return 1
    sleep 0.1
  done
}

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# wtree-mpi ARGS... on the three hosts, its output in $rig/out and $rig/err, its status returned.
across() { "$WTREE_RIG_ACROSS" "$wtree_mpi" "$@" > "$rig/out" 2> "$rig/err"; }

# The export holds what wtree alone makes of PLAN in a local directory, exactly.
plan=(--files 2 --file-size 1K 3 6)
ref=$rig/reference
mkdir -p "$ref"
"$wtree" "${plan[@]}" "$ref/t/" || exit 1
as_made() { diff -r "$ref/t" "$export/t" > "$rig/diff" 2>&1; }
no_mark() { [ -z "$(find "$export" -name '.wtree-mpi-*')" ]; }

start=$(date +%s.%N)
row() { echo "--- $(date +%s.%N | awk -v s="$start" '{printf "%.1f s", $1 - s}'): $*"; }

row "make, check, verify, the phases and remove across three hosts"
across "${plan[@]}" "$common/t/" || fail "make: status $? $(cat "$rig/err")"
as_made || fail "make: the export is not the tree: $(head -5 "$rig/diff")"
for op in --check --verify; do
  across "$op" -v "${plan[@]}" "$common/t/" || fail "$op: status $? $(cat "$rig/err")"
  grep -q '另有 0 个计划之外的条目' "$rig/out" || fail "$op: $(cat "$rig/out")"
done
no_mark || fail "a mark was left on the export"
across --phases make,verify,remove --json "$rig/r.json" "${plan[@]}" "$common/t/" ||
  fail "phases: status $? $(cat "$rig/err")"
python3 - "$rig/r.json" << 'EOF' || fail "phases: the results file"
import json, sys
results = json.load(open(sys.argv[1]))
r = results["records"]
# The shared mount as the mount table has it: FUSE with its subtype, and where it comes from.
assert results["file_system"]["type"] == "fuse.sshfs", results["file_system"]
assert results["file_system"]["source"] != "", results["file_system"]
assert len(results["rank_hosts"]) == 3, results["rank_hosts"]
assert [x["phase"] for x in r] == ["make", "verify", "remove"], r
assert all(x["status"] == "done" for x in r), r
# Every rank took part in every phase.
assert all({w["rank"] for w in x["workers"]} == {0, 1, 2} for x in r), r
EOF
[ -z "$(ls -A "$export/t")" ] || fail "phases: the tree was not removed"
across "${plan[@]}" "$common/t/" && across --remove -v "${plan[@]}" "$common/t/" ||
  fail "remove: status $? $(cat "$rig/err")"
grep -q '^已删除 258 个目录和 432 个文件' "$rig/out" || fail "remove: $(cat "$rig/out")"
[ -d "$export/t" ] && [ -z "$(ls -A "$export/t")" ] || fail "remove: not the root alone left"
no_mark || fail "a mark was left on the export"

row "the cache off: a check right after a change on the server sees it"
across "${plan[@]}" "$common/t/" || fail "make: status $?"
across --check "${plan[@]}" "$common/t/" || fail "check before the change: status $?"
rm -r "$export/t/w6/w6/w6"  # the last subtree: rank 2's, on host 3
across --check "${plan[@]}" "$common/t/"
status=$?
[ $status = 1 ] || fail "check after the change: status $status"
grep -q '有 1 个目录和 2 个文件缺失或不对，第一个是 .*/t/w6/w6/w6/' "$rig/err" ||
  fail "check after the change: $(cat "$rig/err")"

row "host 3's ROOT a local directory holding the tree's top: refused, nothing done anywhere"
local3=$rig/local3
mkdir -p "$local3"
"$wtree" 1 6 "$local3/t/" || exit 1
# refused OP: OP across the hosts is refused on host 3 and changes nothing there or on the export.
refused() {
  local before export_before status
  before=$(cd "$local3" && find . -printf '%y %p %s\n' | sort)
  export_before=$(cd "$export" && find . -printf '%y %p %s\n' | sort)
  across "$@" "${plan[@]}" "$common/t/"
  status=$?
  [ $status = 1 ] || fail "local root, ${1:-make}: status $status"
  grep -q '进程 2（主机 h3）在 .*/t/ 看到的不是进程 0 的文件系统' "$rig/err" ||
    fail "local root, ${1:-make}: $(cat "$rig/err")"
  [ "$(cd "$local3" && find . -printf '%y %p %s\n' | sort)" = "$before" ] ||
    fail "local root, ${1:-make}: changed there"
  [ "$(cd "$export" && find . -printf '%y %p %s\n' | sort)" = "$export_before" ] ||
    fail "local root, ${1:-make}: the export changed"
}
rm -r "$export/t"
echo "$local3" > "$rig/root3"
refused
[ ! -e "$export/t" ] || fail "local root, make: the root was left on the export"
echo "$rig/mnt/h3" > "$rig/root3"
across "${plan[@]}" "$common/t/" || fail "make: status $?"
echo "$local3" > "$rig/root3"
for op in --check --remove; do refused "$op"; done
as_made || fail "local root: the export's tree changed"
echo "$rig/mnt/h3" > "$rig/root3"
rm -r "$export/t"

row "host 3's mount lost while the tree is made: status 1, no hang"
big=(4 10)  # 11,110 directories: seconds over the rig, so that the loss comes mid-walk
across "${big[@]}" "$common/t/" &
run=$!
made() { [ "$(find "$export/t" -maxdepth 2 -type d 2>> "$rig/find" | wc -l)" -gt 20 ]; }
if wait_for 300 made; then
  kill "$(cat "$rig/sshfs3.pid")"
  wait "$run"
  status=$?
  [ $status = 1 ] || fail "mount lost: status $status (124: it hung) $(cat "$rig/err")"
  grep -q '个目录未能创建' "$rig/err" || fail "mount lost: $(cat "$rig/err")"
  grep -q '\\' "$rig/err" && fail "mount lost: a backslash in $(cat "$rig/err")"
else
  kill "$run"
  fail "mount lost: nothing was made in 30 s"
fi

row "end"
if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "passed"
