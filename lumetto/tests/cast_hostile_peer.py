#!/usr/bin/env python3
"""A hostile casting peer for cast_e2e.sh, run inside one of its private network namespaces.

  cast_hostile_peer.py host ADDRESS HOST_PID   at the host's port 7101: a deep message as the
      first frame and later, 10,000 random frames, 100 connections at once, then 16 connections
      sending as fast as they can while the host's memory is sampled
  cast_hostile_peer.py client ADDRESS          at the client's port 7002: 40 hosts that
      announce themselves once each and keep silent, deep datagrams and 10,000 random ones

Connections come from loopback addresses of their own (127.0.x.y). Prints a JSON summary.
"""
import json
import random
import select
import socket
import struct
import sys
import time

PREFIX = "com.velmora.cast.CastCommand$"
TCP_PORT = 7101
UDP_PORT = 7002
FLOOD_SECONDS = 7.0
FAKE_HOSTS = 40


def frame(text):
    data = text.encode("utf-8", "surrogateescape") if isinstance(text, str) else text
    return struct.pack("<H", len(data) & 0xFFFF) + data


def device_info(name="ff:ff"):
    return PREFIX + 'DeviceInfo\t{"ip":"10.9.9.9","isHost":false,"name":"%s","state":"-","time64":1}' % name


DEEP = PREFIX + "DeviceInfo\t" + "[" * 2000 + "]" * 2000


def connect(source, address, timeout=2.0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((source, 0))
    s.settimeout(timeout)
    s.connect((address, TCP_PORT))
    return s


def closed_within(s, seconds):
    """True when the other side closes the connection within seconds."""
    end = time.time() + seconds
    s.settimeout(0.2)
    while time.time() < end:
        try:
            if s.recv(65536) == b"":
                return True
        except socket.timeout:
            continue
        except OSError:
            return True
    return False


def rss_kb(pid):
    try:
        with open("/proc/%s/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def attack_host(address, pid):
    summary = {}
    rng = random.Random(63)

    s = connect("127.0.0.50", address)
    s.sendall(frame(DEEP))
    summary["deep_first_closed"] = closed_within(s, 3)
    s.close()

    deep_later = connect("127.0.0.51", address)
    deep_later.sendall(frame(device_info()) + frame(DEEP) + frame(PREFIX + "HostMode\t" + "{" * 1200))

    noisy = connect("127.0.0.52", address)
    noisy.sendall(frame(device_info()))
    frames = []
    for i in range(10000):
        body = bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 64)))
        if i % 3 == 0:
            body = (PREFIX + "Seek\t").encode() + body
        frames.append(struct.pack("<H", len(body)) + body)
    noisy.settimeout(10)
    noisy.sendall(b"".join(frames))
    summary["random_frames"] = len(frames)

    crowd = []
    for i in range(100):
        c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        c.bind(("127.0.1.%d" % (i + 1), 0))
        c.setblocking(False)
        c.connect_ex((address, TCP_PORT))
        crowd.append(c)
    time.sleep(1.5)
    for c in crowd:
        c.close()
    deep_later.close()
    noisy.close()

    summary["rss_before_kb"] = rss_kb(pid)
    burst = b"".join(frame(device_info("%02x" % (i % 256))) + frame(PREFIX + 'SimpleSetting\t{"name":"mCodeSize","value":"9"}')
                     + frame(PREFIX + 'Play\t{"seek":{"deviceTime64":5,"seek_pos":1},"isPause":false}')
                     + frame(PREFIX + 'Seek\t{"deviceTime64":5,"seek_pos":3}') for i in range(200))
    flood = []
    for i in range(16):
        try:
            f = connect("127.0.2.%d" % (i + 1), address)
        except OSError:
            continue
        f.setblocking(False)
        flood.append({"socket": f, "pending": frame(device_info())})
    summary["flood_connections"] = len(flood)
    rss_max = summary["rss_before_kb"]
    samples = []
    sent = 0
    end = time.time() + FLOOD_SECONDS
    next_sample = 0.0
    while time.time() < end and flood:
        if time.time() >= next_sample:
            samples.append(rss_kb(pid))
            rss_max = max(rss_max, samples[-1])
            next_sample = time.time() + 0.5
        _, writable, _ = select.select([], [f["socket"] for f in flood], [], 0.2)
        for f in flood:
            if f["socket"] not in writable:
                continue
            if not f["pending"]:
                f["pending"] = burst
            try:
                n = f["socket"].send(f["pending"])
            except BlockingIOError:
                continue
            except OSError:
                f["pending"] = None
                continue
            sent += n
            f["pending"] = f["pending"][n:]
        flood = [f for f in flood if f["pending"] is not None]
        # Whatever the host writes back is read and thrown away.
        for f in flood:
            try:
                f["socket"].recv(65536)
            except OSError:
                pass
    for f in flood:
        f["socket"].close()
    rss_max = max(rss_max, rss_kb(pid))
    summary["flood_bytes"] = sent
    summary["rss_max_kb"] = rss_max
    summary["rss_samples_kb"] = samples
    summary["rss_after_kb"] = rss_kb(pid)
    summary["done"] = True
    return summary


def attack_client(address):
    rng = random.Random(64)
    # Forty hosts that announce themselves once and keep silent, sent first so that the client
    # hears them soon after it has connected.
    for i in range(FAKE_HOSTS):
        fake = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        fake.bind(("127.0.4.%d" % (i + 1), 0))
        fake.sendto((PREFIX + 'DeviceInfo\t{"ip":"10.9.9.9","isHost":true,"name":"fa:ke","state":"-","time64":1}')
                    .encode() + b"\0", (address, UDP_PORT))
        fake.close()
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.sendto((PREFIX + "HostMode\t" + "[" * 2000).encode() + b"\0", (address, UDP_PORT))
    s.sendto((PREFIX + "DeviceInfo\t" + "{\"a\":" * 800).encode() + b"\0", (address, UDP_PORT))
    for i in range(10000):
        body = bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 200)))
        if i % 3 == 0:
            body = (PREFIX + "DeviceInfo\t").encode() + body
        s.sendto(body, (address, UDP_PORT))
        if i % 500 == 0:
            time.sleep(0.01)
    return {"datagrams": 10002, "fake_hosts": FAKE_HOSTS, "done": True}


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "host":
        print(json.dumps(attack_host(sys.argv[2], sys.argv[3])))
    elif len(sys.argv) >= 3 and sys.argv[1] == "client":
        print(json.dumps(attack_client(sys.argv[2])))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
