# Sourced by the driver's script checks: the stand-in's check() and field(), and a scratch file.
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../../platform/win/test_support/cli_checks.sh"
out=$WINPLAT_ROOT/out.json
