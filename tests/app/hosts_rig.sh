#!/usr/bin/env bash
# Three hosts that share a network file system, on this machine, for running wtree-mpi as it is
# used (tests/app/wtree_mpi_hosts_test.sh, bench/hosts_bench.py): a network namespace for each host and one for the file server, joined by
# veth pairs on a bridge in the server's namespace (10.200.0.0/24, which exists only in these
# namespaces); sftp-server behind socat on the server's address, mounted by sshfs (FUSE) from
# each host's namespace, so that every host is a client with its own connection and cache;
# mpirun in the server's namespace starts one rank a host through a launcher that enters the
# host's network namespace and gives the rank mount and UTS namespaces of its own, with the
# host's mount bound at one common path and the host's name (Open MPI keeps its session
# directories apart by host name).
#
# Usage: hosts_rig.sh MPIRUN PROGRAM [ARGS...]
# Sets the rig up, runs PROGRAM with these in its environment, tears everything down and exits
# with PROGRAM's status:
#   WTREE_RIG         the rig's directory (a private temporary one)
#   WTREE_RIG_ACROSS  a command: `$WTREE_RIG_ACROSS PROGRAM ARGS...` runs PROGRAM on the three
#                     hosts, one rank each, killed after a minute (mpirun's status)
#   WTREE_RIG_COMMON  the path where every rank sees its host's mount
#   WTREE_RIG_EXPORT  the server's directory that the hosts mount
#   $WTREE_RIG/rootN  what host N (1, 2, 3) binds at the common path: its mount,
#                     $WTREE_RIG/mnt/hN, or another directory written there
#   $WTREE_RIG/sshfsN.pid  the process of host N's mount: ending it loses the mount
# Needs root, /dev/fuse, sshfs, sftp-server (openssh-sftp-server), socat and iproute2; without
# any of them it says which and exits 77, which ctest reports as skipped.
set -uo pipefail

skip() {
  echo "skipped: $*"
  exit 77
}
[ $# -ge 2 ] || {
  echo "usage: $0 MPIRUN PROGRAM [ARGS...]" >&2
  exit 2
}
mpirun=$1
shift

# Everything below runs in a mount namespace of its own: no mount of the test's is ever seen
# outside it, and none outlives it.
if [ -z "${WTREE_HOSTS_PRIVATE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "needs root (network and mount namespaces, FUSE mounts)"
  [ -c /dev/fuse ] || skip "needs /dev/fuse"
  for c in sshfs socat ip ss nsenter unshare timeout mountpoint python3; do
    [ -n "$(command -v "$c")" ] || skip "needs $c (packages sshfs, socat, iproute2, util-linux, python3)"
  done
  why=$(unshare --mount --propagation private true 2>&1) || skip "cannot make a mount namespace: $why"
  exec env WTREE_HOSTS_PRIVATE=1 unshare --mount --propagation private "$0" "$mpirun" "$@"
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

# The program on the three hosts: mpirun in the server's namespace, the hosts named by their
# addresses, TCP alone on those (for Open MPI's own wiring too), no daemon started by another.
cat > "$rig/across" << EOF
#!/bin/sh
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
exec nsenter --net=$(q "$ns")/srv timeout -k 5 60 $(q "$mpirun") --allow-run-as-root -n 3 \\
  --host ${hosts[0]},${hosts[1]},${hosts[2]} --mca plm_rsh_agent $(q "$rig")/launch \\
  --mca plm_rsh_no_tree_spawn 1 --mca oob_tcp_if_include 10.200.0.0/24 \\
  --mca btl tcp,self --mca btl_tcp_if_include 10.200.0.0/24 "\$@"
EOF
chmod +x "$rig/across"

WTREE_RIG=$rig WTREE_RIG_ACROSS=$rig/across WTREE_RIG_COMMON=$common WTREE_RIG_EXPORT=$export \
  "$@" < "$rig/empty"
