#!/usr/bin/env bash
# Runs a command inside a private network namespace: only a loopback interface,
# brought up, with the payloads' fixed addresses added to it. Nothing the
# command sends can leave the machine, and the program's connect guard sees a
# link-local address as it would with a payload plugged in.
#
#   netns-run.sh [--addr A.B.C.D/N]... -- command args...
# Without --addr the default device addresses are added.
set -euo pipefail

addrs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --addr) addrs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ ${#addrs[@]} -eq 0 ]; then
  # The PC's side of each link, then every payload's fixed address.
  addrs=(169.254.37.1/16 192.168.88.2/24 192.168.16.2/24)
  for host in 3 4 5 6 7 8 9 10 11 112 113 114 115 116; do addrs+=("169.254.37.$host/32"); done
  addrs+=(192.168.88.1/32 192.168.16.160/32)
fi

if [ -z "${OVU_IN_NETNS:-}" ]; then
  export OVU_IN_NETNS=1
  exec unshare -rn "$0" $(printf -- '--addr %s ' "${addrs[@]}") -- "$@"
fi

ip link set lo up
for a in "${addrs[@]}"; do ip addr add "$a" dev lo; done
exec "$@"
