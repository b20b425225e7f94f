#!/bin/sh
# Two program instances in two network namespaces joined by a veth pair (10.213.0.1/24 and
# 10.213.0.2/24), each with the local web service on its loopback: the client finds the host,
# connects, and follows its song, play, pause, seek and tempo, while hostile peers inside the
# namespaces send the host and the client deep messages, random frames, a hundred connections at
# once and a flood from sixteen connections. Exits 77 (skipped) where the namespaces cannot be
# made; nothing runs on the host's network, and every process started here is ended by its id.
# usage: cast_e2e.sh LUMETTO FAKE_WEBSERVICE CATALOG_DIR SONG.mid
set -u
LUMETTO=$1
SERVICE=$2
CATALOG=$3
SONG=$4
HERE=$(cd "$(dirname "$0")" && pwd)
# The host's memory while flooded, at most (kB): 300 MB, or, in a sanitized build that starts
# above that, 100 MB more than before the flood.
RSS_LIMIT_KB=307200
RSS_GROWTH_KB=102400

[ "$(id -u)" = 0 ] || { echo "two joined namespaces need root: skipped"; exit 77; }
for tool in ip nsenter unshare python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool missing: skipped"; exit 77; }
done

work=$(mktemp -d)
pids=""
services=""
cleanup() {
    for pid in $pids $services; do kill "$pid" 2>/dev/null; done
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

# Started without a shell function between, so that $! is the service itself.
nsenter -t "$A" -n "$SERVICE" --catalog "$CATALOG" --port 8470 --log "$work/service_a.log" >/dev/null 2>&1 &
services="$!"
nsenter -t "$B" -n "$SERVICE" --catalog "$CATALOG" --port 8470 --log "$work/service_b.log" >/dev/null 2>&1 &
services="$services $!"

# Each program's lines come as it answers, so that each step waits for its condition, not for the
# clock: the client connects once it lists the host, the host opens its song once the client is
# connected, then plays, pauses, moves on a measure while paused and changes the tempo; the client
# reports its state and host list once a second until the host has made its last change, four
# times after that, and until the fake hosts are gone; the host then quits. A loaded machine only takes longer.
cat >"$work/feed.py" <<'FEED'
import json, os, sys, time
role, work, song = sys.argv[1], sys.argv[2], sys.argv[3]
sent = 0
def send(*commands):
    global sent
    for command in commands:
        print(json.dumps(command), flush=True)
        sent += 1
def running(name):
    try:
        os.kill(int(open(os.path.join(work, name + ".pid")).read()), 0)
        return True
    except (OSError, ValueError):
        return False
def results():
    # Once the program has answered every line so far, or has ended.
    while True:
        try:
            lines = [json.loads(l) for l in open(os.path.join(work, role + ".out"), encoding="utf-8")
                     if l.startswith("{")]
        except (OSError, ValueError):
            lines = []
        answers = [l for l in lines if "result" in l or "error" in l]
        if len(answers) >= sent or not running(role):
            return [a.get("result") for a in answers]
        time.sleep(0.05)
def cast_until(condition, pause=500, looks=600):
    for _ in range(looks):
        send({"wait": pause}, {"cast": True})
        casts = [r for r in results() if isinstance(r, dict) and "castMode" in r]
        if casts and condition(casts[-1]):
            return
ip = "10.213.0.1" if role == "host" else "10.213.0.2"
send({"wait": 1500}, {"call": "enableCountIn", "args": [False]}, {"call": "setMyIp", "args": [ip]},
     {"call": "setCastHost" if role == "host" else "setCastClient"})
if role == "host":
    cast_until(lambda c: any(d.get("ip") == "10.213.0.2" for d in c.get("clients", [])))
    send({"listSong": {"fnum1": "2200", "ftit1": "Beyer _1", "ftit2": "Beyer", "file": song}}, {"wait": 3000},
         {"call": "playPause"}, {"wait": 2500}, {"cast": True}, {"call": "playPause"}, {"wait": 1500},
         {"call": "skipOneMeasure", "args": [True]}, {"state": True}, {"wait": 4500},
         {"call": "setBpmDelta", "args": [6]}, {"wait": 2500}, {"state": True})
    results()
    # Announcing on until the client has looked its last.
    open(os.path.join(work, "host.done"), "w").close()
    while not os.path.exists(os.path.join(work, "client.done")) and running("client"):
        send({"wait": 500})
        results()
else:
    cast_until(lambda c: any(h.get("ip") == "10.213.0.1" for h in c.get("hosts", [])))
    send({"call": "connectTcpHost", "args": [0]})
    cast_until(lambda c: c.get("hostAddress") == "10.213.0.1")
    looks, after_host = 0, 0
    while looks < 600:
        send({"wait": 1000}, {"state": True}, {"cast": True})
        looks += 1
        casts = [r for r in results() if isinstance(r, dict) and "castMode" in r]
        after_host += 1 if os.path.exists(os.path.join(work, "host.done")) else 0
        if looks >= 16 and after_host >= 4 and [h.get("ip") for h in casts[-1].get("hosts", [])] == ["10.213.0.1"]:
            break
    open(os.path.join(work, "client.done"), "w").close()
send({"quit": 0})
FEED
mkfifo "$work/host.fifo" "$work/client.fifo"
python3 "$work/feed.py" host "$work" "$SONG" >"$work/host.fifo" &
feeders="$!"
python3 "$work/feed.py" client "$work" "$SONG" >"$work/client.fifo" &
feeders="$feeders $!"
pids="$pids $feeders"

# Replaces the calling subshell, so that $! is the program. ASan's quarantine is kept small: it
# would otherwise hold up to 256 MB of freed memory and blur the memory bound.
run() {
    name=$1
    shift
    exec env QT_QPA_PLATFORM=offscreen LUMETTO_HOME="$work/home_$name" LUMETTO_SOUND=null SONTEQ_DRIVER=null \
        LUMETTO_MSGBOX=reject LUMETTO_SERVICE_ROOT=http://127.0.0.1:8470/ \
        ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=16 \
        "$@" "$LUMETTO" --drive - <"$work/$name.fifo" >"$work/$name.out" 2>"$work/$name.err"
}
run host nsenter -t "$A" -n &
host=$!
echo "$host" >"$work/host.pid"
run client nsenter -t "$B" -n &
client=$!
echo "$client" >"$work/client.pid"
pids="$pids $host $client"

# The hostile peers, once the client has connected (about 6 s in on an idle machine) and while the
# host opens, plays, pauses and seeks: at the host's port from inside its namespace (from loopback
# addresses of their own), at the client's port on the client's loopback.
while kill -0 "$client" 2>/dev/null; do
    grep -q '"hostAddress":"10.213.0.1"' "$work/client.out" 2>/dev/null && break
    sleep 0.1
done
nsenter -t "$A" -n python3 "$HERE/cast_hostile_peer.py" host 10.213.0.1 "$host" >"$work/attack_host.json" \
    2>"$work/attack_host.err" &
attack_host=$!
nsenter -t "$B" -n python3 "$HERE/cast_hostile_peer.py" client 127.0.0.1 >"$work/attack_client.json" \
    2>"$work/attack_client.err" &
attack_client=$!
pids="$pids $attack_host $attack_client"
wait "$attack_host"
wait "$attack_client"

wait "$host"
host_rc=$?
wait "$client"
client_rc=$?
for pid in $feeders; do wait "$pid"; done

python3 - "$work" "$host_rc" "$client_rc" "$RSS_LIMIT_KB" "$RSS_GROWTH_KB" <<'CHECK'
import json, os, sys
work, host_rc, client_rc = sys.argv[1], sys.argv[2], sys.argv[3]
rss_limit, rss_growth = int(sys.argv[4]), int(sys.argv[5])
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
def attack(name):
    try:
        return json.load(open(os.path.join(work, "attack_%s.json" % name)))
    except (OSError, ValueError):
        return {}
host, client = results(os.path.join(work, "host.out")), results(os.path.join(work, "client.out"))
casts = [r for r in client if "castMode" in r]
states = [r for r in client if "songOpen" in r]
host_states = [r for r in host if "songOpen" in r]
problems = []
if host_rc != "0" or client_rc != "0":
    problems.append("exit codes %s %s" % (host_rc, client_rc))
if not any(h.get("ip") == "10.213.0.1" for c in casts for h in c.get("hosts", [])):
    problems.append("the client did not list the host: %s" % casts[:1])
elif not any(c.get("hostAddress") == "10.213.0.1" for c in casts):
    problems.append("the client did not connect: %s" % casts[-1:])
# In order: the song opens, then plays, then pauses.
step = 0
paused_at = None
for i, state in enumerate(states):
    if step == 0 and state.get("songOpen"):
        step = 1
    if step == 1 and state.get("playing"):
        step = 2
    if step == 2 and not state.get("playing"):
        step = 3
        paused_at = i
if step < 3:
    problems.append("the client did not follow open, play and pause (reached step %d): %s" % (step, states))
# The paused host moved on a measure: the client follows and stays there (the periodic position
# updates must not take it back).
if len(host_states) < 2:
    problems.append("the host's states are missing: %s" % host_states)
elif paused_at is not None:
    target = host_states[0].get("currentTime", -1)
    later = [s.get("currentTime", -1) for s in states[paused_at:]]
    near = [abs(t - target) <= 500 for t in later]
    if True not in near:
        problems.append("the client did not follow the seek to %d: %s" % (target, later))
    else:
        first = near.index(True)
        if not all(near[first:]) or len(near) - first < 4:
            problems.append("the client left the host's position %d: %s" % (target, later))
if not any(s.get("tempoChange") == 6 for s in states):
    problems.append("the client did not follow the tempo: %s" % [s.get("tempoChange") for s in states])
# Forty fake hosts announce once, a few seconds after the client has connected, and keep silent:
# listed a while, then gone, and the real host stays listed throughout.
host_lists = [[h.get("ip") for h in c.get("hosts", [])] for c in casts]
# From the client's first sight of the host on (it looks until then).
host_lists = host_lists[next((i for i, ips in enumerate(host_lists) if "10.213.0.1" in ips), len(host_lists)):]
if not any(len(ips) > 1 for ips in host_lists):
    problems.append("the fake hosts were never listed: %s" % host_lists)
if not host_lists or host_lists[-1] != ["10.213.0.1"] or any("10.213.0.1" not in ips for ips in host_lists):
    problems.append("the fake hosts did not expire, or the real host was not listed: %s" % host_lists)
host_casts = [r for r in host if "castMode" in r]
if not any(c.get("ip") == "10.213.0.2" for h in host_casts for c in h.get("clients", [])):
    problems.append("the host did not list the client: %s" % host_casts)
at_host, at_client = attack("host"), attack("client")
if not at_host.get("done") or not at_client.get("done"):
    problems.append("the hostile peers did not finish: %s %s" % (at_host, at_client))
if at_host.get("rss_max_kb", 0) > max(rss_limit, at_host.get("rss_before_kb", 0) + rss_growth):
    problems.append("the flooded host grew from %d kB to %d kB" % (at_host["rss_before_kb"], at_host["rss_max_kb"]))
for p in problems:
    print(p)
print("host memory while flooded: %s kB at most (%s kB before)" % (at_host.get("rss_max_kb"), at_host.get("rss_before_kb")))
sys.exit(1 if problems else 0)
CHECK
status=$?
if [ "$status" != 0 ]; then
    echo "--- host"; cat "$work/host.out"; tail -20 "$work/host.err"
    echo "--- client"; cat "$work/client.out"; tail -20 "$work/client.err"
    echo "--- hostile peers"; cat "$work/attack_host.err" "$work/attack_client.err"
fi

# The web services end here, and must be gone.
for pid in $services; do kill "$pid" 2>/dev/null; done
for pid in $services; do wait "$pid" 2>/dev/null; done
for pid in $services; do
    if kill -0 "$pid" 2>/dev/null; then
        echo "web service $pid still running"
        status=1
    fi
done
services=""
exit "$status"
