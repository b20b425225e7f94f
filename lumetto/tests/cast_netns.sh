#!/bin/sh
# Runs a casting test in a fresh network namespace with only lo up. Exits 77 (skipped) when no
# namespace can be made: these tests never run on the host's network.
command -v ip >/dev/null 2>&1 || { echo "ip (iproute2) missing: skipped"; exit 77; }
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    exec unshare -n sh -c 'ip link set lo up && CAST_NETNS=1 exec "$@"' netns "$@"
elif unshare -rn true 2>/dev/null; then
    exec unshare -rn sh -c 'ip link set lo up && CAST_NETNS=1 exec "$@"' netns "$@"
fi
echo "no network namespace can be made here: skipped"
exit 77
