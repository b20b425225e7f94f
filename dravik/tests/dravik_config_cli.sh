#!/bin/bash
# dravik-config over a small device set: the tree it prints, single fields, and where a
# configuration tool's writes land.
# usage: dravik_config_cli.sh REGTOOL REGSVR DRAVIK_CONFIG LIBDRAVIK
set -u
regtool=$1 regsvr=$2 tool=$3 library=$4
. "$(dirname "$0")/cli_checks.sh"
export KSIM_CONFIG=$WINPLAT_ROOT/devices.json
/usr/bin/python3 - "$KSIM_CONFIG" <<'SET'
import json, sys
def device(name, hardware_id, service="sim"):
    pins = [{"dataflow": flow, "name": flow, "instances": [1, 0],
             "ranges": [{"channels": 2, "minBits": 16, "maxBits": 16, "minRate": 44100, "maxRate": 48000}]}
            for flow in ("render", "capture")]
    interface = {"path": "\\\\?\\sim#%s#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave" % name.replace(" ", "_"),
                 "friendlyName": "Wave", "aliases": ["render", "capture"], "topology": ["dac", "adc"], "pins": pins}
    return {"friendlyName": name, "hardwareId": hardware_id, "service": service, "interfaces": [interface]}
shared = "HDAUDIO\\FUNC_01&VEN_1234&DEV_5678"
devices = [device("Talvern High Definition Audio Line Out (WAVE)", "SIM\\LONG")]
devices += [device("Twin %d" % n, shared) for n in range(4)]
devices += [device("Hidden", "SIM\\HIDDEN", "AtlsAud")]
json.dump({"devices": devices}, open(sys.argv[1], "w"))
SET
"$regsvr" "$library" > /dev/null; check "regsvr exit" 0 $?

"$tool" tree > "$out"; check "tree exit" 0 $?
check "names" "Talvern HDA Line Out (WAVE)|Twin 0|Twin 1|Twin 2|Twin 3" "$(field "$out" "'|'.join(d['name'] for d in j['devices'])")"
check "adjacent devices with one hardware id" "6A3A2AC2 6A3A2AC2 6A3A2AC3 6A3A2AC3" \
    "$(field "$out" "' '.join(d['key'] for d in j['devices'][1:])")"
check "interfaces and pins" "1 2 Wave render" \
    "$(field "$out" "len(j['devices'][0]['interfaces']), len(j['devices'][0]['interfaces'][0]['pins']), j['devices'][0]['interfaces'][0]['friendlyName'], ['render', 'capture'][j['devices'][0]['interfaces'][0]['pins'][0]['dataFlow'] - 1]" | tr -d "(),'")"
check "flags as hex" "True" "$(field "$out" "all(d['flags'].startswith('0x') and len(d['flags']) == 10 for d in j['devices'])")"

"$tool" set 1 kernelBuffers 4 > "$out"; check "set exit" 0 $?
check "set" "0x00000000 4" "$(field "$out" "j['result'], j['value']" | tr -d "(),'")"
"$tool" get 1 7 > "$out"
check "get by index" "0x00000000 4" "$(field "$out" "j['result'], j['value']" | tr -d "(),'")"
check "a configuration tool writes only under Defaults" '"KernelBuffers"=REG_DWORD:0x00000004' \
    "$("$regtool" get 'HKCU\SOFTWARE\TAVRIX v2 by Korrin\Defaults\6A3A2AC2' KernelBuffers)"
check "no host key" "" "$("$regtool" dump | grep -iF '[HKCU\SOFTWARE\TAVRIX v2 by Korrin\' | grep -v -F '\Defaults')"

"$tool" set 0 name 5 > "$out"; check "set of a text address exit" 1 $?
check "set of a text address" "0x5B6D2001" "$(field "$out" "j['result']")"
"$tool" get 7 flags > "$out"; check "missing device exit" 1 $?
check "missing device" "0x5B6D1001" "$(field "$out" "j['result']")"
"$tool" get 0 0 0 nothing > "$out"; check "unknown field" 2 $?
"$tool" rescan > "$out"; check "rescan" "0x00000000" "$(field "$out" "j['result']")"

"$regsvr" -u "$library" > /dev/null
"$tool" tree > "$out"; check "no driver" 3 $?

[ $failures -eq 0 ] && echo "dravik-config: all checks passed"
exit $((failures > 0))
