#!/usr/bin/env bash
# Installs what the build needs, builds, and starts the program on a song (the demo by default).
# usage: ./run.sh [FILE.mid]
#        ./run.sh --print [FILE.mid [OUT.pdf]] [nxprint options: --piano --page K --lyrics FILE --view-mode N --all --key S]
# Without a display the program runs under Xvfb on the null sound back end for about 15 s,
# plays the first bars and leaves build/screens/run.png.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/packages.sh
ensure_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

if [ "${1:-}" = "--print" ]; then
  shift
  file=tests/data/demo.mid
  if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    file=$1
    shift
  fi
  out=build/$(basename "${file%.*}").pdf
  if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    out=$1
    shift
  fi
  build/tools/nxprint "$file" "$out" "$@"
  echo "wrote $out" >&2
  exit 0
fi

song=$PWD/tests/data/demo.mid
if [ $# -gt 0 ]; then
  song=$(realpath -- "$1")
  if [ ! -f "$song" ]; then
    echo "run.sh: no song file $1" >&2
    exit 2
  fi
fi

# The program's default web service is the local stand-in with the demo catalogue.
service_pid=""
stop_service() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
}
trap stop_service EXIT
if [ -z "${LUMETTO_SERVICE_ROOT:-}" ]; then
  # Its sound server offers Debian's General MIDI SoundFont as the high-quality library.
  build/tools/fake_webservice --catalog tests/fixtures/webservice/demo --port 8470 \
    --sound-file Halvorn.sf2=build/tools/fake_webservice_sound/Halvorn.sf2 >/dev/null 2>&1 &
  service_pid=$!
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # A desktop: real sound through FluidSynth with the standard SoundFont.
  code=0
  build/lumetto/lumetto "$song" || code=$?
  exit $code
fi

mkdir -p build/screens
shot=$PWD/build/screens/run.png
rm -f "$shot"
script=$(mktemp)
trap 'rm -f "$script"; stop_service' EXIT
{
  echo '{"wait":2000}'
  echo '{"call":"playPause"}'
  # The count-in, if the user keeps one, runs on the wall clock.
  echo '{"wait":2500}'
  # The null back end's clock moves only when advanced: 6 s of song in report-sized steps.
  for _ in $(seq 1 60); do
    echo '{"advance":100}'
    echo '{"wait":40}'
  done
  echo '{"wait":500}'
  echo "{\"grab\":\"$shot\"}"
  echo '{"call":"playPause"}'
  echo '{"quit":0}'
} >"$script"
echo "no display: running under Xvfb with the null sound back end for about 15 s" >&2
LUMETTO_SOUND=null LUMETTO_MSGBOX=reject QT_QUICK_BACKEND=software \
  timeout 120 xvfb-run -a -s "-screen 0 1600x900x24" build/lumetto/lumetto "$song" --drive "$script" >/dev/null
if [ ! -s "$shot" ]; then
  echo "run.sh: the run left no picture" >&2
  exit 1
fi
echo "wrote $shot" >&2
