#!/bin/bash
# regtool against a fresh $WINPLAT_ROOT: usage: regtool_cli.sh REGTOOL TYPICAL_REG
set -u
regtool=$1
typical=$2
source "$(dirname "$(readlink -f "$0")")/../../win/test_support/cli_checks.sh"

"$regtool" import "$typical"; check "import exit" 0 $?
"$regtool" dump > "$WINPLAT_ROOT/dump.reg"
cmp "$typical" "$WINPLAT_ROOT/dump.reg"; check "dump reproduces the imported file" 0 $?
out=$("$regtool" diff "$typical"); check "diff exit when equal" 0 $?
check "diff prints nothing when equal" "" "$out"

"$regtool" get 'HKCR\CLSID\{2B9E6C41-7D03-4A5F-9C18-E04B7A3D5F62}\InprocServer32' ThreadingModel > "$WINPLAT_ROOT/get.txt"
check "get through HKCR" '"ThreadingModel"=REG_SZ(20):"Apartment\0"' "$(cat "$WINPLAT_ROOT/get.txt")"
"$regtool" get 'HKLM\SOFTWARE\ASIO\Missing' 2>/dev/null; check "get of a missing key" 1 $?

"$regtool" set 'HKLM\SOFTWARE\ASIO\Brass Lantern Audio' Extra REG_DWORD 0x10; check "set exit" 0 $?
out=$("$regtool" diff "$typical"); check "diff exit when different" 1 $?
check "diff names the change" $' [HKLM\\SOFTWARE\\ASIO\\Brass Lantern Audio]\n+"Extra"=REG_DWORD:0x00000010' "$out"
"$regtool" set 'HKCU\Software\T' @ REG_SZ 'x"y'; check "set default" 0 $?
check "text keeps no terminator" '@=REG_SZ(6):"x\"y"' "$("$regtool" get 'HKCU\Software\T' @)"

check "delete of a key with sub-keys prints 5" 5 "$("$regtool" delete 'HKLM\SOFTWARE\ASIO')"
check "delete of a missing key prints 2" 2 "$("$regtool" delete 'HKLM\SOFTWARE\Nothing')"
check "delete-tree" 0 "$("$regtool" delete-tree 'HKLM\SOFTWARE\ASIO')"
out=$("$regtool" diff "$typical")
check "diff after delete-tree" $'+[HKCU\\Software\\T]\n+@=REG_SZ(6):"x\\"y"\n-[HKLM\\SOFTWARE\\ASIO]\n-[HKLM\\SOFTWARE\\ASIO\\Brass Lantern Audio]\n-"CLSID"=REG_SZ(78):"{2B9E6C41-7D03-4A5F-9C18-E04B7A3D5F62}\\0"\n-"Description"=REG_SZ(40):"Brass Lantern Audio\\0"' "$out"

echo '{"admin": false}' > "$WINPLAT_ROOT/profile.json"
err=$("$regtool" set 'HKLM\SOFTWARE\ASIO\X' N REG_DWORD 1 2>&1); check "machine write without admin" 1 $?
check "machine write reports 5" "regtool: HKLM\\SOFTWARE\\ASIO\\X: 5" "$err"
"$regtool" set 'HKCU\Software\T' N REG_DWORD 1; check "user write without admin" 0 $?

"$regtool" frobnicate 2>/dev/null; check "unknown command" 2 $?
"$regtool" set 'HKXX\a' N REG_DWORD 1 2>/dev/null; check "unknown hive" 2 $?
printf '[HKLM\\A]\n"v"=REG_DWORD:zz\n' > "$WINPLAT_ROOT/bad.reg"
rm -f "$WINPLAT_ROOT/profile.json"
"$regtool" import "$WINPLAT_ROOT/bad.reg" 2>/dev/null; check "import of a damaged file fails" 1 $?
"$regtool" get 'HKLM\A' > /dev/null; check "the parts that parse are imported" 0 $?

[ $failures -eq 0 ] && echo "regtool: all checks passed"
exit $((failures > 0))
