#!/bin/bash
# The driver library as hosts and installers meet it: regsvr, regtool and asio-probe on a fresh
# $WINPLAT_ROOT with no devices.
# usage: dravik_cli.sh REGTOOL REGSVR ASIO_PROBE LIBDRAVIK TYPICAL_REG
set -u
regtool=$1 regsvr=$2 probe=$3 library=$4 typical=$5
. "$(dirname "$0")/cli_checks.sh"
echo '{"devices": []}' > "$WINPLAT_ROOT/devices.json"
export KSIM_CONFIG=$WINPLAT_ROOT/devices.json

"$regtool" import "$typical"; check "import" 0 $?
"$regsvr" "$library" > /dev/null; check "regsvr exit" 0 $?
class='HKLM\SOFTWARE\Classes\CLSID\{F613633D-6F16-4BF5-8830-B43A2D315C4C}'
path=$(realpath "$library")
check "registered keys" "$(cat <<KEYS
[HKLM\SOFTWARE\ASIO\Dravik v1]
"CLSID"=REG_SZ(78):"{F613633D-6F16-4BF5-8830-B43A2D315C4C}\0"
"Description"=REG_SZ(20):"Dravik v1\0"
[$class]
@=REG_SZ(20):"Dravik v1\0"
[$class\InprocServer32]
@=REG_SZ($(( (${#path} + 1) * 2 ))):"$path\0"
"ThreadingModel"=REG_SZ(20):"Apartment\0"
KEYS
)" "$("$regtool" diff "$typical" | grep -v '^[-+]\?$' | sed 's/^+//')"
"$regsvr" -u "$library" > /dev/null; check "regsvr -u exit" 0 $?
check "regsvr -u leaves the registry as before" "" "$("$regtool" diff "$typical")"
"$regsvr" "$library" > /dev/null; check "second regsvr exit" 0 $?

"$probe" info "Dravik v1" > "$out"; check "info exit" 0 $?
check "info" "1|Dravik v2.1|2|Dravik: Not my fault!|2|2|256|256|64|2048|256|8" \
    "$(field "$out" "'|'.join(str(v) for v in [j['init'], j['name'], j['version'], j['errorText'], j['inputs'], j['outputs'], j['latencies']['input'], j['latencies']['output'], j['bufferSize']['min'], j['bufferSize']['max'], j['bufferSize']['preferred'], j['bufferSize']['granularity']])")"
check "channels" "Not Connected 1|-1|18 Not Connected 2|-1|18 Not Connected 1|-1|18 Not Connected 2|-1|18" \
    "$(field "$out" "' '.join('%s|%d|%d' % (c['name'], c['group'], c['type']) for c in j['channels'])")"
check "clock sources" "1 Big Ben" "$(field "$out" "len(j['clockSources']), j['clockSources'][0]['name']" | tr -d "(),'")"
check "probes" "-995 -1000 -1000 -1000" \
    "$(field "$out" "' '.join(str(j['probes'][k]) for k in ('setClockSource1', 'startBeforeCreateBuffers', 'outputReady', 'future'))")"
check "refused rates" "12000 50000" "$(field "$out" "' '.join(r for r, v in j['canSampleRate'].items() if v == -995)")"
check "other rates accepted" "0" "$(field "$out" "sum(1 for v in j['canSampleRate'].values() if v not in (0, -995))")"

"$probe" stream "Dravik v1" --size 256 --rate 44100 --buffers 200 > "$out"; check "stream exit" 0 $?
check "stream" "200 True True" "$(field "$out" "j['switches'], j['indicesOk'], j['positionsOk']" | tr -d "(),'")"
check "a period of about 5 ms" "True" "$(field "$out" "3 < j['meanPeriodMs'] < 25")"

[ $failures -eq 0 ] && echo "dravik: all checks passed"
exit $((failures > 0))
