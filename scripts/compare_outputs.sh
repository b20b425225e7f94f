#!/usr/bin/env bash
# usage: compare_outputs.sh BUILD_A BUILD_B [SONG.mid ...]
# Dumps the drawing records of every screen and print page and prints the PDF of each song with
# both builds' tools, and lists every song whose output differs. Without songs it takes the demo,
# the notation fixtures and the real songs gathered into BUILD_A by ctest. Exit 1 on a difference.
# Release builds make it quick; songs run side by side on every core.
# COMPARE_PDF=pixels compares the PDFs by their pages rendered at 150 dpi in grey (pdftoppm), each
# page within anti-aliasing (scripts/compare_pages.py), instead of byte for byte.
set -uo pipefail
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
shift 2
songs=("$@")
if [ ${#songs[@]} -eq 0 ]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  songs=("$root"/tests/data/*.mid "$root"/tests/fixtures/notation/*.mid)
  songs+=("$a"/tests/real_songs/songs/songs/*.mid)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One song under one build: the records of all screen and print pages (without the field that
# names the build folder), the PDF without its dates and file identifier, and nxprint's summary.
song_outputs() {
  local build=$1 song=$2 out=$3
  mkdir -p "$out"
  for view in screen print; do
    local flag=""
    [ "$view" = print ] && flag=--print
    "$build"/tools/nxdump $flag --pages "$song" 2>/dev/null |
      /usr/bin/python3 -c 'import json, sys; d = json.load(sys.stdin); d.pop("moduleDir", None); print(json.dumps(d, sort_keys=True, indent=0))' \
        >"$out/$view.json" 2>&1
  done
  "$build"/tools/nxprint "$song" "$out/song.pdf" >"$out/summary.txt" 2>&1
  sed -i "s|$out/||g" "$out/summary.txt"
  if [ -f "$out/song.pdf" ] && [ "${COMPARE_PDF:-bytes}" = pixels ]; then
    pdftoppm -r 150 -gray "$out/song.pdf" "$out/page" && rm "$out/song.pdf"
  elif [ -f "$out/song.pdf" ]; then
    LC_ALL=C sed -i -e '/CreationDate/d' -e '/ModDate/d' -e '/^\/ID/d' "$out/song.pdf"
  fi
}
export -f song_outputs
export COMPARE_PDF

for i in "${!songs[@]}"; do
  [ -f "${songs[$i]}" ] || continue
  name="$i-$(basename "${songs[$i]}" .mid)"
  printf '%s\0%s\0%s\0' "$a" "${songs[$i]}" "$work/a/$name"
  printf '%s\0%s\0%s\0' "$b" "${songs[$i]}" "$work/b/$name"
done | xargs -0 -n 3 -P "$(nproc)" bash -c 'song_outputs "$@"' _

differ=0
while read -r line; do
  echo "$line"
  differ=1
done < <(diff -rq -x '*.pgm' "$work/a" "$work/b" | sed -e "s|$work/[ab]/||g"
          if [ "${COMPARE_PDF:-bytes}" = pixels ]; then
            /usr/bin/python3 "$(dirname "$0")/compare_pages.py" "$work/a" "$work/b" | sed -e "s|$work/[ab]/||g"
          fi)
[ $differ -eq 0 ] && echo "same output: ${#songs[@]} songs"
exit $differ
