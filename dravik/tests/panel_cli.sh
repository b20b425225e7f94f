#!/bin/bash
# The tray icon as a host streams (traced), its quiet and advanced-view variants, and the
# control panel run by dravik-config.
# usage: panel_cli.sh REGTOOL REGSVR ASIO_PROBE DRAVIK_CONFIG LIBDRAVIK
set -u
regtool=$1 regsvr=$2 probe=$3 tool=$4 library=$5
. "$(dirname "$0")/cli_checks.sh"
echo '{"devices": []}' > "$WINPLAT_ROOT/devices.json"
export KSIM_CONFIG=$WINPLAT_ROOT/devices.json
"$regsvr" "$library" > /dev/null; check "regsvr exit" 0 $?
defaults='HKCU\SOFTWARE\TAVRIX v2 by Korrin\Defaults'
trace=$WINPLAT_ROOT/trace.jsonl

# tray_ops FLAGS: the tray records of one stream as "op icon [balloon|title|timeout]" lines.
tray_ops() {
    "$regtool" set "$defaults" Flags REG_DWORD "$1" > /dev/null
    rm -f "$trace"
    WINPLAT_TRACE=$trace "$probe" stream "Dravik v1" --size 512 --rate 44100 --buffers 20 > "$out"
    /usr/bin/python3 - "$trace" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    j = json.loads(line)
    if j.get("src") == "ui" and j.get("event") == "tray":
        extra = "|".join(str(j[k]) for k in ("balloon", "title", "timeout") if k in j and j.get("flags", 0) & 0x10)
        print(j["op"], j["icon"], extra)
PY
}

expected_ops="add 22300 
modify 22301 
modify 22302 512 Samples 44100Hz|Dravik v2.1 - Asio-probe|4000
modify 22301 
modify 22300 
delete 22300 "
check "tray during a stream" "$expected_ops" "$(tray_ops 0)"
check "tip while running" "True" "$(/usr/bin/python3 -c "
import json, sys
print(any(json.loads(l).get('tip') == 'Dravik v2.1 - Asio-probe\r\r512 Samples  44100 Hz' for l in open(sys.argv[1])))" "$trace")"
check "quiet tray" "" "$(tray_ops 4 | grep -E '^(add|modify)')"
check "advanced view: no balloon" "0" "$(tray_ops 0x8000 | grep -c '|')"
check "advanced view still shows the icons" "3" "$(tray_ops 0x8000 | grep -c '^modify 2230[12]')"

# The panel as a configuration tool, over one stereo device.
/usr/bin/python3 - "$KSIM_CONFIG" <<'SET'
import json, sys
pins = [{"dataflow": flow, "name": flow, "instances": [1, 0],
         "ranges": [{"channels": 2, "minBits": 16, "maxBits": 16, "minRate": 44100, "maxRate": 48000}]}
        for flow in ("render", "capture")]
interface = {"path": "\\\\?\\sim#one#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave", "friendlyName": "Wave",
             "aliases": ["render", "capture"], "topology": ["dac", "adc"], "pins": pins}
json.dump({"devices": [{"friendlyName": "Solo", "hardwareId": "SIM\\SOLO", "service": "sim",
                        "interfaces": [interface]}]}, open(sys.argv[1], "w"))
SET
"$regtool" set "$defaults" Flags REG_DWORD 0 > /dev/null
printf 'slider 21015 3\nslider 21003 24\nclick 21009\nclose\n' > "$WINPLAT_ROOT/script.txt"
"$tool" panel --script "$WINPLAT_ROOT/script.txt" > "$out"; check "panel exit" 0 $?
check "one dump" "1" "$(wc -l < "$out")"
check "panel keys" "True" "$(field "$out" "all(k in j for k in ('caption', 'visible', 'labels', 'sliders', 'checks', 'tree', 'colours'))")"
check "device tree" "Solo" "$(field "$out" "j['tree'][0]['text']")"
check "caption" "아시오 패널 v0.9" "$(field "$out" "j['caption']")"
check "simple view after the toggle" "False True" "$(field "$out" "21007 in j['visible'], 21021 in j['visible']" | tr -d '(),')"
check "buffer size" "24 아시오 버퍼 크기 = 512 Samples" "$(field "$out" "j['sliders']['21003']['pos'], j['labels']['21005']" | tr -d "(),'")"
check "closing writes under Defaults" '"WndPos"=REG_DWORD:0x00060006' "$("$regtool" get "$defaults" WndPos)"
check "no host key" "" "$("$regtool" dump | grep -F '[HKCU\SOFTWARE\TAVRIX v2 by Korrin\' | grep -v -F '\Defaults')"

[ $failures -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $failures
