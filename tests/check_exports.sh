#!/usr/bin/env bash
# usage: check_exports.sh LIBRARY NAME... : each NAME must be a defined, unmangled dynamic symbol.
set -u
lib=$1
shift
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}')
status=0
for name in "$@"; do
  if ! grep -qx "$name" <<<"$symbols"; then
    echo "missing export: $name" >&2
    status=1
  fi
done
exit $status
