# Sourced by the command-line tests of the Windows stand-in: a fresh $WINPLAT_ROOT, check()
# that counts failures, and field() that reads a JSON file with a Python expression on j.
[ -n "${WINPLAT_ROOT:-}" ] || { echo "WINPLAT_ROOT is not set"; exit 1; }
rm -rf "$WINPLAT_ROOT" && mkdir -p "$WINPLAT_ROOT"
failures=0
check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
    fi
}
field() { /usr/bin/python3 -c "import json,sys; j=json.load(open(sys.argv[1])); print($2)" "$1"; }
