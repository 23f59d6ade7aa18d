#!/usr/bin/env bash
# Runs a command in a network namespace that holds only the loopback device,
# so that nothing it starts can reach another machine whatever it does:
#   scripts/loopback_only.sh COMMAND [ARGUMENTS...]
# Inside, /etc/resolv.conf names one resolver, scripts/dns_recorder.py on
# 127.0.0.53, which answers every query "refused" and writes its name to a
# log (BRENVO_DNS_RECORD, for tests that look for their own names there). A
# name in it is a lookup that would have left the machine on a real network:
# the run then fails with the names asked, even when the command passed.
#
# Making the namespace needs root (as in CI). Where it cannot be made, the
# command runs as it is, one line says so, and the check of the log, which
# only the namespace makes possible, is left out. Inside a namespace made by
# this script (BRENVO_LOOPBACK_ONLY=1) the command runs in it directly.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
RESOLVER=127.0.0.53

if [ "${1:-}" = --inside ]; then
  shift
  dir="$(mktemp -d)"
  ip link set lo up
  echo "nameserver $RESOLVER" >"$dir/resolv.conf"
  # The mount namespace is this process's own: the machine's file stays.
  mount --bind "$dir/resolv.conf" /etc/resolv.conf
  : >"$dir/queries.log"
  python3 "$HERE/dns_recorder.py" "$RESOLVER" "$dir/queries.log" "$dir/ready" &
  recorder=$!
  for _ in $(seq 100); do
    [ -f "$dir/ready" ] && break
    kill -0 "$recorder" 2>/dev/null || { echo "the DNS recorder did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -f "$dir/ready" ] || { echo "the DNS recorder did not bind $RESOLVER:53 within 10 s" >&2; exit 1; }
  rc=0
  BRENVO_LOOPBACK_ONLY=1 BRENVO_DNS_RECORD="$dir/queries.log" "$@" || rc=$?
  kill "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  if [ -s "$dir/queries.log" ]; then
    echo "lookups that would have left the machine (what the resolver was asked):" >&2
    sort "$dir/queries.log" | uniq -c | sed 's/^/  /' >&2
    [ "$rc" != 0 ] || rc=1
  fi
  rm -rf "$dir"
  exit "$rc"
fi

if [ "${BRENVO_LOOPBACK_ONLY:-}" = 1 ]; then exec "$@"; fi
if [ "$(id -u)" != 0 ]; then
  why="not root"
elif ! command -v ip >/dev/null; then
  why="no ip command (iproute2)"
elif ! why="$(unshare -n -m true 2>&1)"; then
  why="unshare -n -m: ${why:-refused}"
else
  exec unshare -n -m -- bash "${BASH_SOURCE[0]}" --inside "$@"
fi
echo "== no loopback-only network ($why): the check that no lookup leaves the machine is skipped"
exec "$@"
