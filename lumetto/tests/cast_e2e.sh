#!/bin/sh
# Two program instances in two network namespaces joined by a veth pair (10.213.0.1/24 and
# 10.213.0.2/24), each with the local web service on its loopback: the client finds the host,
# connects, and follows its song, play and pause. Exits 77 (skipped) where the namespaces cannot
# be made; nothing runs on the host's network.
# usage: cast_e2e.sh LUMETTO FAKE_WEBSERVICE CATALOG_DIR SONG.mid
set -u
LUMETTO=$1
SERVICE=$2
CATALOG=$3
SONG=$4

[ "$(id -u)" = 0 ] || { echo "two joined namespaces need root: skipped"; exit 77; }
for tool in ip nsenter unshare python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool missing: skipped"; exit 77; }
done

work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

unshare -n sleep 600 &
A=$!
unshare -n sleep 600 &
B=$!
pids="$A $B"
sleep 0.3
in_a() { nsenter -t "$A" -n "$@"; }
in_b() { nsenter -t "$B" -n "$@"; }
in_a ip link add castA type veth peer name castB netns "$B" || { echo "no veth pair here: skipped"; exit 77; }
in_a ip link set lo up && in_a ip addr add 10.213.0.1/24 dev castA && in_a ip link set castA up || exit 1
in_b ip link set lo up && in_b ip addr add 10.213.0.2/24 dev castB && in_b ip link set castB up || exit 1

in_a "$SERVICE" --catalog "$CATALOG" --port 8470 --log "$work/service_a.log" >/dev/null 2>&1 &
pids="$pids $!"
in_b "$SERVICE" --catalog "$CATALOG" --port 8470 --log "$work/service_b.log" >/dev/null 2>&1 &
pids="$pids $!"

cat >"$work/host.txt" <<HOST
{"wait":1500}
{"call":"enableCountIn","args":[false]}
{"call":"setMyIp","args":["10.213.0.1"]}
{"call":"setCastHost"}
{"wait":7000}
{"listSong":{"fnum1":"2200","ftit1":"Beyer _1","ftit2":"Beyer","file":"$SONG"}}
{"wait":3000}
{"call":"playPause"}
{"wait":2500}
{"cast":true}
{"call":"playPause"}
{"wait":4000}
{"quit":0}
HOST
{
    echo '{"wait":1500}'
    echo '{"call":"enableCountIn","args":[false]}'
    echo '{"call":"setMyIp","args":["10.213.0.2"]}'
    echo '{"call":"setCastClient"}'
    echo '{"wait":3000}'
    echo '{"cast":true}'
    echo '{"call":"connectTcpHost","args":[0]}'
    echo '{"wait":2000}'
    echo '{"cast":true}'
    # The client's state once a second while the host plays and pauses.
    for _ in $(seq 1 14); do
        echo '{"wait":1000}'
        echo '{"state":true}'
    done
    echo '{"quit":0}'
} >"$work/client.txt"

run() {
    name=$1
    shift
    env QT_QPA_PLATFORM=offscreen LUMETTO_HOME="$work/home_$name" LUMETTO_SOUND=null SONTEQ_DRIVER=null \
        LUMETTO_MSGBOX=reject LUMETTO_SERVICE_ROOT=http://127.0.0.1:8470/ ASAN_OPTIONS=detect_leaks=0 \
        "$@" "$LUMETTO" --drive "$work/$name.txt" >"$work/$name.out" 2>"$work/$name.err"
}
run host nsenter -t "$A" -n &
host=$!
run client nsenter -t "$B" -n &
client=$!
wait "$host"
host_rc=$?
wait "$client"
client_rc=$?

python3 - "$work/host.out" "$work/client.out" "$host_rc" "$client_rc" <<'CHECK'
import json, sys
def results(path):
    out = []
    for line in open(path, encoding="utf-8"):
        try:
            item = json.loads(line)
        except ValueError:
            continue
        if isinstance(item, dict) and "result" in item and isinstance(item["result"], dict):
            out.append(item["result"])
    return out
host, client = results(sys.argv[1]), results(sys.argv[2])
casts = [r for r in client if "castMode" in r]
states = [r for r in client if "songOpen" in r]
problems = []
if sys.argv[3] != "0" or sys.argv[4] != "0":
    problems.append("exit codes %s %s" % (sys.argv[3], sys.argv[4]))
if len(casts) < 2 or not any(h.get("ip") == "10.213.0.1" for h in casts[0].get("hosts", [])):
    problems.append("the client did not list the host: %s" % casts[:1])
elif casts[1].get("hostAddress") != "10.213.0.1":
    problems.append("the client did not connect: %s" % casts[1])
# In order: the song opens, then plays, then pauses.
step = 0
for state in states:
    if step == 0 and state.get("songOpen"):
        step = 1
    if step == 1 and state.get("playing"):
        step = 2
    if step == 2 and not state.get("playing"):
        step = 3
if step < 3:
    problems.append("the client did not follow open, play and pause (reached step %d): %s" % (step, states))
host_casts = [r for r in host if "castMode" in r]
if not host_casts or not any(c.get("ip") == "10.213.0.2" for c in host_casts[0].get("clients", [])):
    problems.append("the host did not list the client: %s" % host_casts)
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
CHECK
status=$?
if [ "$status" != 0 ]; then
    echo "--- host"; cat "$work/host.out"; tail -20 "$work/host.err"
    echo "--- client"; cat "$work/client.out"; tail -20 "$work/client.err"
fi
exit "$status"
