#!/bin/bash
# sqplay through an ASIO driver: Ferrolin on ALSA, with "default" written to a raw file over null.
# usage: sqplay_asio_cli.sh REGSVR REGTOOL SQPLAY LIBFERROLIN SONG
set -u
regsvr=$1 regtool=$2 sqplay=$3 driver=$4 song=$5
source "$(dirname "$(readlink -f "$0")")/../../platform/win/test_support/cli_checks.sh"
unset CASIM_CONFIG KSIM_CONFIG SONTEQ_ASIO_DRIVER
conf=$WINPLAT_ROOT/asound.conf raw=$WINPLAT_ROOT/default.raw
printf 'pcm.null { type null }\npcm.!default { type asym capture.pcm "null"\n  playback.pcm { type file slave.pcm "null" file "%s" format "raw" } }\n' "$raw" > "$conf"

SONTEQ_DRIVER=asio "$sqplay" "$song" 2> /dev/null; check "without a driver type 4 is refused" 1 $?

"$regsvr" "$driver" > /dev/null; check "regsvr exit" 0 $?
ALSA_CONFIG_PATH=$conf SONTEQ_DRIVER=asio timeout 120 "$sqplay" "$song" 2> /dev/null; check "sqplay exit" 0 $?
check "the engine's rate was asked for" '"SampleRate"=REG_DWORD:0x0000bb80' \
    "$("$regtool" get 'HKCU\Software\ASIO\Ferrolin' SampleRate)"
# The demo song sounds from its start: every second of its first six is well above silence.
check "the file holds the song" "True" "$(/usr/bin/python3 -c "
import math, struct, sys
data = open(sys.argv[1], 'rb').read()
left = struct.unpack('<%dh' % (len(data) // 2), data)[0::2]
rate = 48000
def rms(part): return math.sqrt(sum((x / 32768) ** 2 for x in part) / len(part))
print(len(left) >= 6 * rate and all(rms(left[k * rate:(k + 1) * rate]) > 1e-3 for k in range(6)))" "$raw")"

[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
