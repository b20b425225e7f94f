#!/usr/bin/env bash
# usage: compare_outputs.sh BUILD_A BUILD_B [SONG.mid ...]
# Dumps the drawing records of every screen and print page and prints the PDF of each song with
# both builds' tools, and lists every song whose output differs. Without songs it takes the demo,
# the notation fixtures and the real songs gathered into BUILD_A by ctest. Exit 1 on a difference.
set -uo pipefail
a=$1
b=$2
shift 2
songs=("$@")
if [ ${#songs[@]} -eq 0 ]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  songs=("$root"/tests/data/*.mid "$root"/tests/fixtures/notation/*.mid)
  songs+=("$a"/tests/real_songs/songs/songs/*.mid)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Records of pages 1..N until a page draws nothing, without the fields that name a build folder.
dump_pages() {
  local build=$1 song=$2 view=$3 out=$4
  : >"$out"
  for page in $(seq 1 400); do
    "$build"/tools/nxdump $view --page "$page" "$song" 2>/dev/null |
      /usr/bin/python3 -c '
import json, sys
d = json.load(sys.stdin)
d.pop("moduleDir", None)
items = d.get("page", {}).get("items", [])
print(json.dumps(d, sort_keys=True))
sys.exit(0 if items else 3)' >>"$out" || break
  done
}

# The PDF without its dates and file identifier.
print_pdf() {
  local build=$1 song=$2 out=$3
  "$build"/tools/nxprint "$song" "$out.pdf" >"$out.summary" 2>&1
  [ -f "$out.pdf" ] && LC_ALL=C sed -e '/CreationDate/d' -e '/ModDate/d' -e '/^\/ID/d' "$out.pdf" >"$out"
  rm -f "$out.pdf"
}

differ=0
for song in "${songs[@]}"; do
  [ -f "$song" ] || continue
  name=$(basename "$song" .mid)
  for view in "" "--print"; do
    dump_pages "$a" "$song" "$view" "$work/a.json"
    dump_pages "$b" "$song" "$view" "$work/b.json"
    cmp -s "$work/a.json" "$work/b.json" || { echo "records differ: $name ${view:---screen}"; differ=1; }
  done
  print_pdf "$a" "$song" "$work/a.pdf"
  print_pdf "$b" "$song" "$work/b.pdf"
  cmp -s "$work/a.pdf" "$work/b.pdf" || { echo "pdf differs: $name"; differ=1; }
  cmp -s "$work/a.pdf.summary" "$work/b.pdf.summary" || { echo "summary differs: $name"; differ=1; }
done
[ $differ -eq 0 ] && echo "same output: ${#songs[@]} songs"
exit $differ
