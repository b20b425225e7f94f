#!/bin/bash
# The driver chain a user walks: regsvr, asio-probe, regtool, against a fresh $WINPLAT_ROOT.
# usage: asio_probe_cli.sh REGTOOL REGSVR ASIO_PROBE FIXTURE_DRIVER TYPICAL_REG
set -u
regtool=$1 regsvr=$2 probe=$3 fixture=$4 typical=$5
source "$(dirname "$(readlink -f "$0")")/../../win/test_support/cli_checks.sh"
unset ASIO_FIXTURE_RESET_AFTER ASIO_FIXTURE_TIMEINFO ASIO_FIXTURE_LOG
out=$WINPLAT_ROOT/out.json

"$regtool" import "$typical"; check "import" 0 $?
"$regsvr" "$fixture" > /dev/null; check "regsvr exit" 0 $?
"$probe" list > "$out"; check "list exit" 0 $?
check "list shows the fixture" "Asio Fixture|{7E5A1C93-2D4B-4F08-B6E1-93C0A4D8F215}|Asio Fixture|$(realpath "$fixture")" \
    "$(field "$out" "['|'.join([d['name'], d['clsid'], d['description'], d['path']]) for d in j['drivers'] if d['name'] == 'Asio Fixture'][0]")"

"$probe" info "Asio Fixture" > "$out"; check "info exit" 0 $?
check "info" "1 Asio Fixture 2 2 4 13 [-998 -1000 0 -1000]" \
    "$(field "$out" "j['init'], j['name'], j['inputs'], j['outputs'], len(j['channels']), len(j['canSampleRate']), [j['probes'][k] for k in ('setClockSource1', 'startBeforeCreateBuffers', 'outputReady', 'future')]" | tr -d "(),'")"
check "info keys" "bufferSize canSampleRate channels clockSources errorText init inputs latencies name outputs probes sampleRate version" \
    "$(field "$out" "' '.join(sorted(j))")"

"$probe" stream "Asio Fixture" --buffers 100 > "$out"; check "stream exit" 0 $?
check "stream" "100 bufferSwitch True True 0 0" \
    "$(field "$out" "j['switches'], j['callback'], j['indicesOk'], j['positionsOk'], j['resets'], j['timeInfoFlags']" | tr -d "(),'")"
check "stream keys" "bufferSize callback callsInsideStart indicesOk maxJitterMs meanPeriodMs positionsOk resets results stopLagMs switches timeInfoFlags" \
    "$(field "$out" "' '.join(sorted(j))")"

ASIO_FIXTURE_RESET_AFTER=50 "$probe" stream "Asio Fixture" --buffers 100 > "$out"; check "stream with reset exit" 0 $?
check "a reset carries the count on" "100 1 True True" \
    "$(field "$out" "j['switches'], j['resets'], j['indicesOk'], j['positionsOk']" | tr -d "(),'")"
check "the reset re-creates the driver" "init createBuffers start stop disposeBuffers init createBuffers start stop disposeBuffers" \
    "$(field "$out" "' '.join(r['call'] for r in j['results'] if r['call'] not in ('getSampleRate', 'getChannels', 'getBufferSize'))")"

ASIO_FIXTURE_TIMEINFO=1 "$probe" stream "Asio Fixture" --buffers 20 --size 64 --rate 48000 > "$out"; check "time info exit" 0 $?
check "time info" "bufferSwitchTimeInfo 7 True 0" \
    "$(field "$out" "j['callback'], j['timeInfoFlags'], j['positionsOk'], [r['result'] for r in j['results'] if r['call'] == 'setSampleRate'][0]" | tr -d "(),'")"
"$probe" stream "Asio Fixture" --buffers 5 --rate 12345 > "$out"; check "a refused rate fails the check" 1 $?

"$probe" stream "Asio Fixture" --buffers 10 --size 128 --signal sine:441:-6 --record "$WINPLAT_ROOT/in.wav" > "$out"
check "recording exit" 0 $?
check "the recorded echo of the sine" "2 44100 32 2560 True" "$(/usr/bin/python3 -c "
import struct, sys
data = open(sys.argv[1], 'rb').read()
channels, rate = struct.unpack('<HI', data[22:28]); bits = struct.unpack('<H', data[34:36])[0]
samples = struct.unpack('<%di' % ((len(data) - 44) // 4), data[44:])
peak = max(abs(s) for s in samples) / 2**31
print(channels, rate, bits, len(samples), 0.49 < peak < 0.51)" "$WINPLAT_ROOT/in.wav")"

"$probe" info Nobody > "$out"; check "missing driver" 3 $?
"$regtool" set 'HKLM\SOFTWARE\ASIO\Ghost' CLSID REG_SZ '{00000000-0000-0000-0000-0000000000AA}' &&
    "$regtool" set 'HKCR\CLSID\{00000000-0000-0000-0000-0000000000AA}\InprocServer32' @ REG_SZ /nonexistent/ghost.so
"$probe" stream Ghost > "$out"; check "driver not loadable" 3 $?
check "not loadable says so" "driver not loadable" "$(field "$out" "j['error']")"
"$regtool" delete-tree 'HKLM\SOFTWARE\ASIO\Ghost' > /dev/null
"$regtool" delete-tree 'HKCR\CLSID\{00000000-0000-0000-0000-0000000000AA}' > /dev/null

"$probe" stream "Asio Fixture" --buffers 1000000 --timeout 0.3 > "$out"; check "time-out exit" 1 $?
check "time-out says so" "timed out" "$(field "$out" "j['error']")"
"$probe" stream > "$out"; check "usage" 2 $?
"$probe" stream "Asio Fixture" --size x > "$out"; check "bad option" 2 $?

echo '{"wow64": true}' > "$WINPLAT_ROOT/profile.json"
"$probe" list > "$out"
check "a 32-bit host on 64-bit Windows reads the Wow6432Node list" "[]" "$(field "$out" "j['drivers']")"
echo '{"admin": false}' > "$WINPLAT_ROOT/profile.json"
"$regsvr" -u "$fixture" > /dev/null; check "unregistering without admin rights fails" 1 $?
rm "$WINPLAT_ROOT/profile.json"

"$regsvr" -u "$fixture" > /dev/null; check "regsvr -u exit" 0 $?
diff=$("$regtool" diff "$typical"); check "diff exit after regsvr -u" 0 $?
check "regsvr -u leaves the registry as before" "" "$diff"
"$regsvr" "$WINPLAT_ROOT/none.so" 2> /dev/null; check "regsvr of a missing file" 1 $?

[ $failures -eq 0 ] && echo "asio-probe: all checks passed"
exit $((failures > 0))
