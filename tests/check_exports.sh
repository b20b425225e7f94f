#!/usr/bin/env bash
# usage: check_exports.sh LIBRARY [--exact PREFIX] NAME|@FILE...
# Each NAME (or each line of FILE) must be a defined, unmangled dynamic symbol; with --exact,
# no other defined dynamic symbol may start with PREFIX.
set -u
lib=$1
shift
prefix=
if [[ ${1:-} == --exact ]]; then
  prefix=$2
  shift 2
fi
names=()
for arg in "$@"; do
  if [[ $arg == @* ]]; then
    mapfile -t -O "${#names[@]}" names < "${arg#@}"
  else
    names+=("$arg")
  fi
done
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}')
status=0
for name in "${names[@]}"; do
  if ! grep -qx "$name" <<<"$symbols"; then
    echo "missing export: $name" >&2
    status=1
  fi
done
if [[ -n $prefix ]]; then
  while read -r sym; do
    [[ -z $sym ]] && continue
    if ! printf '%s\n' "${names[@]}" | grep -qx "$sym"; then
      echo "unexpected export: $sym" >&2
      status=1
    fi
  done < <(grep "^$prefix" <<<"$symbols")
fi
exit $status
