#!/bin/bash
# The driver as a user meets it: regsvr, asio-probe and regtool against a fresh $WINPLAT_ROOT,
# on simulated endpoints, then on ALSA with "default" written to a file.
# usage: ferrolin_cli.sh REGTOOL REGSVR ASIO_PROBE LIBFERROLIN TYPICAL_REG
set -u
regtool=$1 regsvr=$2 probe=$3 driver=$4 typical=$5
source "$(dirname "$(readlink -f "$0")")/../../platform/win/test_support/cli_checks.sh"
out=$WINPLAT_ROOT/out.json
sim=$WINPLAT_ROOT/casim.json
export CASIM_CONFIG=$sim
cat > "$sim" <<'JSON'
{"endpoints": [
 {"id": "spk", "name": "Speakers (Sim)", "flow": "render", "default": true,
  "formats": {"exclusive": [[44100, 2, 16], [48000, 2, 16]]}},
 {"id": "mic", "name": "Mic (Sim)", "flow": "capture", "default": true,
  "formats": {"exclusive": [[44100, 2, 16], [48000, 2, 16]]}}]}
JSON

"$regtool" import "$typical"; check "import" 0 $?
echo '{"windows": [5, 1]}' > "$WINPLAT_ROOT/profile.json"
WINPLAT_TRACE=$WINPLAT_ROOT/vista.jsonl "$regsvr" "$driver" > /dev/null; check "regsvr before Vista fails" 1 $?
check "before Vista a message box says why" "0 Ferrolin Register Server failed! Orvessa only runs under Windows Vista." \
    "$(/usr/bin/python3 -c "
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e.get('event') == 'messagebox': print(e['type'], e['caption'], e['text'])" "$WINPLAT_ROOT/vista.jsonl")"
check "before Vista nothing is written" "" "$("$regtool" diff "$typical")"
"$probe" info Ferrolin > /dev/null; check "not registered" 3 $?
rm "$WINPLAT_ROOT/profile.json"

"$regsvr" "$driver" > /dev/null; check "regsvr exit" 0 $?
path=$(realpath "$driver")
classkey='HKCR\CLSID\{52EBAE30-47E4-483F-B87B-770314306005}'
check "class key" "@=REG_SZ(18):\"Ferrolin\\0\"|@=REG_SZ($(( (${#path} + 1) * 2 ))):\"$path\\0\"|\"ThreadingModel\"=REG_SZ(20):\"Apartment\\0\"" \
    "$("$regtool" get "$classkey" @)|$("$regtool" get "$classkey\InprocServer32" @)|$("$regtool" get "$classkey\InprocServer32" ThreadingModel)"
check "driver key" "\"CLSID\"=REG_SZ(78):\"{52EBAE30-47E4-483F-B87B-770314306005}\\0\"|\"Description\"=REG_SZ(18):\"Ferrolin\\0\"" \
    "$("$regtool" get 'HKLM\SOFTWARE\ASIO\Ferrolin' CLSID)|$("$regtool" get 'HKLM\SOFTWARE\ASIO\Ferrolin' Description)"

"$probe" info Ferrolin > "$out"; check "info exit" 0 $?
check "info" "1 Ferrolin 1 2 2 441 882 882" \
    "$(field "$out" "j['init'], j['name'], j['version'], j['inputs'], j['outputs'], j['bufferSize']['preferred'], j['latencies']['input'], j['latencies']['output']" | tr -d "(),'")"
check "channels" "Mic (Sim) 1|Mic (Sim) 2|Speakers (Sim) 1|Speakers (Sim) 2 {16} {0} {1}" \
    "$(field "$out" "'|'.join(c['name'] for c in j['channels']), {c['type'] for c in j['channels']}, {c['group'] for c in j['channels']}, {c['isActive'] for c in j['channels']}")"
check "rates" "['44100', '48000']" "$(field "$out" "sorted(r for r, v in j['canSampleRate'].items() if v == 0)")"
check "rates refused" "{-997}" "$(field "$out" "{v for v in j['canSampleRate'].values() if v != 0}")"
check "clock and probes" "Internal -998 0 0" \
    "$(field "$out" "j['clockSources'][0]['name'], j['probes']['setClockSource1'], j['probes']['future'], j['probes']['outputReady']" | tr -d "(),'")"

"$probe" panel Ferrolin > "$out"; check "panel exit" 0 $?
check "panel" "0" "$(field "$out" "j['controlPanel']")"

# The dialog in German: caption, help page, and Cancel writes nothing.
script=$WINPLAT_ROOT/panel.script trace=$WINPLAT_ROOT/panel.jsonl
printf 'dump\nclick 1117\nclick 1086\nclick 2\n' > "$script"
echo '{"lcid": 1031}' > "$WINPLAT_ROOT/profile.json"
before=$("$regtool" dump)
WINPLAT_UI_SCRIPT=$script WINPLAT_TRACE=$trace "$probe" panel Ferrolin > "$out"; check "scripted panel exit" 0 $?
check "caption" "Ferrolin 1.0.0.0 - x86" "$(head -n 1 "$out" | /usr/bin/python3 -c "import json, sys; print(json.load(sys.stdin)['caption'])")"
check "help page" "open ferrolin_GER.htm $(dirname "$path")/help 42" "$(/usr/bin/python3 -c "
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e.get('event') == 'shellexecute': print(e['verb'], e['file'], e['directory'], e['result'])" "$trace")"
check "cancel writes nothing" "" "$(diff <(echo "$before") <("$regtool" dump))"
rm "$WINPLAT_ROOT/profile.json"

"$probe" stream Ferrolin --buffers 500 > "$out"; check "stream exit" 0 $?
check "stream" "500 bufferSwitchTimeInfo 7 2 True True 0" \
    "$(field "$out" "j['switches'], j['callback'], j['timeInfoFlags'], j['callsInsideStart'], j['indicesOk'], j['positionsOk'], j['resets']" | tr -d "(),'")"

cat > "$sim" <<'JSON'
{"endpoints": [
 {"id": "spk", "name": "Speakers (Sim)", "flow": "render", "formats": {"exclusive": [[44100, 2, 16]]}},
 {"id": "mic", "name": "Mic (Sim)", "flow": "capture", "formats": {"exclusive": [[44100, 2, 16]]}}],
 "events": [{"atMs": 400, "endpoint": "spk", "state": "unplugged"}]}
JSON
"$probe" stream Ferrolin --buffers 100 > "$out"; check "unplug exit" 0 $?
check "an unplug asks for one reset and the stream ends on the simulated port" "100 1 True" \
    "$(field "$out" "j['switches'], j['resets'], j['positionsOk']" | tr -d "(),'")"
check "the simulated port became the output" '"Output"=REG_BINARY:530069006d0075006c00610074006500640020004400650076006900630065000000' \
    "$("$regtool" get 'HKCU\Software\ASIO\Ferrolin' Output)"

cat > "$sim" <<'JSON'
{"endpoints": [
 {"id": "spk", "name": "Speakers (Sim)", "flow": "render", "default": true,
  "formats": {"exclusive": [[44100, 2, 16], [48000, 2, 16]]}}]}
JSON
"$regtool" delete-tree 'HKCU\Software\ASIO\Ferrolin' > /dev/null
"$probe" stream Ferrolin --buffers 300 --rate-change 100:48000 > "$out"; check "rate change exit" 0 $?
check "a rate change asks for one reset, then runs 480 frames a buffer" "300 1 True 480" "$(field "$out" "j['switches'], j['resets'], j['positionsOk'], j['bufferSize']" | tr -d "(),'")"
check "the new rate is stored" '"SampleRate"=REG_DWORD:0x0000bb80' "$("$regtool" get 'HKCU\Software\ASIO\Ferrolin' SampleRate)"

unset CASIM_CONFIG
conf=$WINPLAT_ROOT/asound.conf raw=$WINPLAT_ROOT/default.raw
# Playback goes to the file; capture reads silence from null (a file PCM would write it too).
printf 'pcm.null { type null }\npcm.!default { type asym capture.pcm "null"\n  playback.pcm { type file slave.pcm "null" file "%s" format "raw" } }\n' "$raw" > "$conf"
"$regtool" delete-tree 'HKCU\Software\ASIO\Ferrolin' > /dev/null
ALSA_CONFIG_PATH=$conf "$probe" stream Ferrolin --buffers 200 --signal sine:1000 > "$out"; check "ALSA stream exit" 0 $?
check "ALSA writes a silent latency, then the sine" "True True True" "$(/usr/bin/python3 -c "
import math, struct, sys
data = open(sys.argv[1], 'rb').read()
left = struct.unpack('<%dh' % (len(data) // 2), data)[0::2]
body = left[882:882 + 44100 // 10]
crossings = sum(1 for a, b in zip(body, body[1:]) if a < 0 <= b)
print(len(left) >= 200 * 441, not any(left[:882]), 99 <= crossings <= 101)" "$raw")"

"$regsvr" -u "$driver" > /dev/null; check "regsvr -u exit" 0 $?
"$regtool" delete-tree 'HKCU\Software\ASIO' > /dev/null
check "regsvr -u leaves the registry as before" "" "$("$regtool" diff "$typical")"

[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
