#!/bin/sh
# Writes the shipped effect preset tree with fxpresetgen.
#   gen_fx_presets.sh FXPRESETGEN          rewrites lumetto/svresources/Sound/Sound/FxPresets
#   gen_fx_presets.sh --check FXPRESETGEN  fails when the checked-in tree differs
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
tree="$here/lumetto/svresources/Sound/Sound/FxPresets"
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
gen=${1:?usage: gen_fx_presets.sh [--check] FXPRESETGEN}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$gen" "$out"
if [ "$check" = 1 ]; then
  diff -r "$tree" "$out"
else
  rm -rf "$tree"
  mkdir -p "$(dirname "$tree")"
  cp -r "$out" "$tree"
fi
