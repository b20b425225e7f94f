#!/bin/bash
# A host streaming through the driver on the default device set: the render pin's WAV file and a
# rate change while running.
# usage: dravik_stream_cli.sh REGSVR ASIO_PROBE LIBDRAVIK
set -u
regsvr=$1 probe=$2 library=$3
. "$(dirname "$0")/cli_checks.sh"
unset KSIM_CONFIG
"$regsvr" "$library" > /dev/null; check "regsvr exit" 0 $?

export WINPLAT_TRACE=$WINPLAT_ROOT/stream.jsonl
"$probe" stream "Dravik v1" --size 256 --rate 48000 --buffers 1000 --signal sine:1000 --timeout 120 > "$out"
check "stream exit" 0 $?
check "stream" "1000 bufferSwitch True True 0" \
    "$(field "$out" "j['switches'], j['callback'], j['indicesOk'], j['positionsOk'], j['resets']" | tr -d "(),'")"
wav=$WINPLAT_ROOT/ks/talvern-speakers.wav
# Three silent packets, the host's 1000 buffers (the stop plays what the pins hold) less the two
# the render pin may still hold when the stop comes, plus a few switches before the stop is seen,
# and a period for each period the host took to stop after its last switch (stopLagMs), which a
# busy machine makes long. A loaded machine may see glitch restarts (pins made again): each adds
# three silent packets and drops what the render pin held (eight at most).
check "the render pin's file holds the stream" "True" "$(/usr/bin/python3 -c "
import json, math, sys, wave
w = wave.open(sys.argv[1])
made = sum(1 for e in map(json.loads, open(sys.argv[2])) if e.get('call') == 'KsCreatePin' and e.get('result') == 0)
restarts = max(made // 2 - 2, 0)
lag = math.ceil(json.load(open(sys.argv[3]))['stopLagMs'] / (256 * 1000 / 48000))
low, high = 1001 - 5 * restarts, 1007 + 3 * restarts + lag
ok = w.getframerate() == 48000 and low * 256 <= w.getnframes() <= high * 256
print(ok if ok else (w.getnframes() / 256, restarts, lag))" "$wav" "$WINPLAT_TRACE" "$out")"

export WINPLAT_TRACE=$WINPLAT_ROOT/trace.jsonl
"$probe" stream "Dravik v1" --size 256 --rate 48000 --buffers 300 --rate-change 100:44100 --timeout 120 > "$out"
check "rate change exit" 0 $?
check "rate change" "300 True True 0" \
    "$(field "$out" "j['switches'], j['indicesOk'], j['positionsOk'], j['resets']" | tr -d "(),'")"
check "pins made again at 44100" "44100" "$(/usr/bin/python3 -c "
import json, sys
rates = [e['rate'] for e in map(json.loads, open(sys.argv[1])) if e.get('call') == 'KsCreatePin' and e.get('result') == 0]
print(rates[-1])" "$WINPLAT_TRACE")"

# A real-time device alone: the master pin's position paces the host.
unset WINPLAT_TRACE
export KSIM_CONFIG=$WINPLAT_ROOT/realtime.json
cat > "$KSIM_CONFIG" <<'SET'
{"devices": [{"friendlyName": "Orlen Speakers", "hardwareId": "HDAUDIO\\FUNC_01&VEN_4321&DEV_0002",
  "enumerator": "HDAUDIO", "mfg": "Orlen", "service": "OrlenRt",
  "interfaces": [{"path": "\\\\?\\hdaudio#func_01&ven_4321&dev_0002#1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\rtwave",
    "friendlyName": "Orlen Speakers", "aliases": ["render", "realtime"], "topology": ["dac"],
    "pins": [{"name": "Speakers", "dataflow": "render", "instances": [1, 0], "interfaces": [1],
      "sink": "wav:orlen-speakers.wav",
      "ranges": [{"channels": 2, "minBits": 16, "maxBits": 24, "minRate": 44100, "maxRate": 96000}]}]}]}]}
SET
"$probe" stream "Dravik v1" --size 512 --rate 48000 --buffers 200 --signal sine:1000 --timeout 120 > "$out"
check "real-time stream exit" 0 $?
check "real-time stream" "200 bufferSwitch True True 0" \
    "$(field "$out" "j['switches'], j['callback'], j['indicesOk'], j['positionsOk'], j['resets']" | tr -d "(),'")"
# 33 periods of warm-up come before the host's first call; the 200th comes once 232 periods have played.
# The device plays on until the stop comes: a period for each period the host took to stop after
# its last switch (stopLagMs), which a busy machine makes long.
check "the real-time pin's file holds the warm-up and the stream" "True" "$(/usr/bin/python3 -c "
import json, math, sys, wave
w = wave.open(sys.argv[1])
lag = math.ceil(json.load(open(sys.argv[2]))['stopLagMs'] / (512 * 1000 / 48000))
ok = w.getframerate() == 48000 and (200 + 32) * 512 <= w.getnframes() <= (200 + 33 + 8 + lag) * 512
print(ok if ok else (w.getnframes() / 512, lag))" "$WINPLAT_ROOT/ks/orlen-speakers.wav" "$out")"
unset KSIM_CONFIG

[ $failures -eq 0 ] && echo "dravik stream: all checks passed"
exit $((failures > 0))
