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
# the render pin may still hold when the stop comes, plus a few switches before the stop is seen.
# A loaded machine may see glitch restarts (pins made again): each adds three silent packets and
# drops what the render pin held (eight at most).
check "the render pin's file holds the stream" "True" "$(/usr/bin/python3 -c "
import json, sys, wave
w = wave.open(sys.argv[1])
made = sum(1 for e in map(json.loads, open(sys.argv[2])) if e.get('call') == 'KsCreatePin' and e.get('result') == 0)
restarts = max(made // 2 - 2, 0)
low, high = 1001 - 5 * restarts, 1007 + 3 * restarts
ok = w.getframerate() == 48000 and low * 256 <= w.getnframes() <= high * 256
print(ok if ok else (w.getnframes() / 256, restarts))" "$wav" "$WINPLAT_TRACE")"

export WINPLAT_TRACE=$WINPLAT_ROOT/trace.jsonl
"$probe" stream "Dravik v1" --size 256 --rate 48000 --buffers 300 --rate-change 100:44100 --timeout 120 > "$out"
check "rate change exit" 0 $?
check "rate change" "300 True True 0" \
    "$(field "$out" "j['switches'], j['indicesOk'], j['positionsOk'], j['resets']" | tr -d "(),'")"
check "pins made again at 44100" "44100" "$(/usr/bin/python3 -c "
import json, sys
rates = [e['rate'] for e in map(json.loads, open(sys.argv[1])) if e.get('call') == 'KsCreatePin' and e.get('result') == 0]
print(rates[-1])" "$WINPLAT_TRACE")"

[ $failures -eq 0 ] && echo "dravik stream: all checks passed"
exit $((failures > 0))
