#!/usr/bin/env bash
# wtree-mpi as it is used: one rank on each of three hosts that share a network file system.
# On this machine: a network namespace for each host and one for the file server, joined by
# veth pairs on a bridge in the server's namespace (10.200.0.0/24, which exists only in these
# namespaces); sftp-server behind socat on the server's address, mounted by sshfs (FUSE) from
# each host's namespace, so that every host is a client with its own connection and cache;
# mpirun in the server's namespace starts one rank a host through a launcher that enters the
# host's network namespace and gives the rank mount and UTS namespaces of its own, with the
# host's mount bound at one common path and the host's name (Open MPI keeps its session
# directories apart by host name).
#
# Usage: wtree_mpi_hosts_test.sh MPIRUN WTREE-MPI WTREE
# Needs root, /dev/fuse, sshfs, sftp-server (openssh-sftp-server), socat and iproute2; without
# any of them it says which and exits 77, which ctest reports as skipped.
set -uo pipefail

skip() {
  echo "skipped: $*"
  exit 77
}
[ $# = 3 ] || {
  echo "usage: $0 MPIRUN WTREE-MPI WTREE" >&2
  exit 2
}
mpirun=$1 wtree_mpi=$2 wtree=$3

# Everything below runs in a mount namespace of its own: no mount of the test's is ever seen
# outside it, and none outlives it.
if [ -z "${WTREE_HOSTS_PRIVATE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "needs root (network and mount namespaces, FUSE mounts)"
  [ -c /dev/fuse ] || skip "needs /dev/fuse"
  for c in sshfs socat ip ss nsenter unshare timeout mountpoint python3; do
    [ -n "$(command -v "$c")" ] || skip "needs $c (packages sshfs, socat, iproute2, util-linux, python3)"
  done
  why=$(unshare --mount --propagation private true 2>&1) || skip "cannot make a mount namespace: $why"
  exec env WTREE_HOSTS_PRIVATE=1 unshare --mount --propagation private "$0" "$@"
fi

sftp_server=
for s in /usr/lib/openssh/sftp-server /usr/lib/sftp-server /usr/libexec/sftp-server; do
  [ -x "$s" ] && sftp_server=$s && break
done
[ -n "$sftp_server" ] || skip "needs sftp-server (package openssh-sftp-server)"

rig=$(mktemp -d "${TMPDIR:-/tmp}/wtree-hosts.XXXXXX") || exit 1
ns=$rig/ns export=$rig/export common=$rig/shared
mkdir -p "$ns" "$export" "$common" "$rig/mnt"
: > "$rig/empty"
port=7022
hosts=(10.200.0.11 10.200.0.12 10.200.0.13)
# What each host sees at the common path: its mount, or a local directory (rows change it).
host_root() { cat "$rig/root$1"; }

# The processes of the rig are those in its network namespaces: socat, sftp-server, sshfs,
# Open MPI's daemons and the ranks. They are ended by their ids, then the mounts undone.
teardown() {
  trap - EXIT INT TERM
  local ids=() p n i
  # First the mounts, whatever state they are in (a lost one is no mount point to `mountpoint`),
  # so that nothing below removes files through them.
  for n in 1 2 3; do
    [ -d "$rig/mnt/h$n" ] && umount -l "$rig/mnt/h$n" 2>> "$rig/teardown"
  done
  for n in srv h1 h2 h3; do
    [ -e "$ns/$n" ] && ids+=("$(stat -L -c %d:%i "$ns/$n")")
  done
  if ((${#ids[@]})); then
    for p in /proc/[0-9]*; do
      n=$(stat -L -c %d:%i "$p/ns/net" 2>> "$rig/teardown") || continue
      for i in "${ids[@]}"; do
        [ "$n" = "$i" ] && kill -KILL "${p#/proc/}" 2>> "$rig/teardown"
      done
    done
  fi
  for n in srv h1 h2 h3; do [ -e "$ns/$n" ] && umount "$ns/$n" 2>> "$rig/teardown"; done
  rm -rf --one-file-system "$rig"
}
trap teardown EXIT
trap 'exit 130' INT TERM

in_ns() {
  local n=$1
  shift
  nsenter --net="$ns/$n" "$@"
}

# The network: a bridge in the server's namespace, a veth pair a host.
for n in srv h1 h2 h3; do
  : > "$ns/$n"
  unshare --net="$ns/$n" true 2> "$rig/err" || skip "cannot make a network namespace: $(cat "$rig/err")"
done
in_ns srv ip link set lo up &&
  in_ns srv ip link add br0 type bridge 2> "$rig/err" || skip "cannot make a bridge: $(cat "$rig/err")"
in_ns srv ip addr add 10.200.0.1/24 dev br0 && in_ns srv ip link set br0 up || exit 1
for i in 1 2 3; do
  in_ns srv ip link add "v$i" type veth peer name eth0 netns "$ns/h$i" 2> "$rig/err" ||
    skip "cannot make a veth pair: $(cat "$rig/err")"
  in_ns srv ip link set "v$i" master br0 up &&
    in_ns "h$i" ip link set lo up &&
    in_ns "h$i" ip addr add "${hosts[i - 1]}/24" dev eth0 &&
    in_ns "h$i" ip link set eth0 up || exit 1
done

# The server: sftp-server for every connection. nodelay: without it each of sftp's small
# requests waits for the previous answer's acknowledgement (a check took 40 times as long).
nsenter --net="$ns/srv" socat "TCP-LISTEN:$port,bind=10.200.0.1,reuseaddr,fork,nodelay" \
  "EXEC:$sftp_server" < "$rig/empty" > "$rig/socat.log" 2>&1 &
disown  # ended by teardown, unannounced

# waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local n=$1
  shift
  until "$@"; do
    ((n-- > 0)) || return 1
    sleep 0.1
  done
}
listening() { in_ns srv ss -Hltn "sport = :$port" | grep -q .; }
wait_for 50 listening || {
  cat "$rig/socat.log"
  skip "socat does not listen on 10.200.0.1:$port"
}

# Host $1's mount of the export, from its own network namespace; no cache of names, attributes
# or directories (what sshfs 2 called cache=no), so that what one host changes the next sees.
mount_host() {
  local i=$1
  mkdir -p "$rig/mnt/h$i"
  nsenter --net="$ns/h$i" sshfs -f -o "directport=$port,dir_cache=no,entry_timeout=0" \
    -o "attr_timeout=0,negative_timeout=0" "10.200.0.1:$export" "$rig/mnt/h$i" \
    < "$rig/empty" > "$rig/sshfs$i.log" 2>&1 &
  echo $! > "$rig/sshfs$i.pid"
  disown
  wait_for 50 mountpoint -q "$rig/mnt/h$i" || {
    cat "$rig/sshfs$i.log"
    return 1
  }
  echo "$rig/mnt/h$i" > "$rig/root$i"
}
for i in 1 2 3; do mount_host "$i" || skip "sshfs cannot mount the export on host $i"; done

# Open MPI's launch agent: `launch HOST COMMAND...` runs COMMAND as ssh would on HOST.
q() { printf '%q' "$1"; }
cat > "$rig/launch" << EOF
#!/bin/sh
case "\$1" in
  10.200.0.11) i=1 ;;
  10.200.0.12) i=2 ;;
  10.200.0.13) i=3 ;;
  *) echo "launch: no host \$1" >&2; exit 1 ;;
esac
shift
exec nsenter --net=$(q "$ns")/h\$i unshare --mount --uts --propagation private sh -c \
  'hostname "h\$1" && mount --bind "\$2" "\$3" && shift 3 && exec sh -c "\$*"' \
  launch "\$i" "\$(cat $(q "$rig")/root\$i)" $(q "$common") "\$@"
EOF
chmod +x "$rig/launch"

export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# wtree-mpi ARGS... on the three hosts, the root at the common path; its output in $rig/out and
# $rig/err, its status returned. A run that does not end within a minute is killed.
across() {
  nsenter --net="$ns/srv" timeout -k 5 60 "$mpirun" --allow-run-as-root -n 3 \
    --host "$(
      IFS=,
      echo "${hosts[*]}"
    )" \
    --mca plm_rsh_agent "$rig/launch" --mca plm_rsh_no_tree_spawn 1 \
    --mca oob_tcp_if_include 10.200.0.0/24 \
    --mca btl tcp,self --mca btl_tcp_if_include 10.200.0.0/24 \
    "$wtree_mpi" "$@" < "$rig/empty" > "$rig/out" 2> "$rig/err"
}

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
r = json.load(open(sys.argv[1]))["records"]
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
