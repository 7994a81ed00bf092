#!/usr/bin/env bash
# xyz2f05 as a user runs it: an XYZ file and a plain list become F05s that
# crd2f01 converts back to the same coordinates; a bad line, too many
# atoms or a wrong command line write nothing and say why.
#   xyz2f05_test.sh XYZ2F05 CRD2F01
set -euo pipefail
xyz2f05="$1"
crd2f01="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "$1"; exit 1; }

printf '3\nwater\nO 0.0 0.0 0.11926\nH 0.0 0.76324 -0.47705\nh 0.0 -0.76324 -0.47705\n' > water.xyz
"$xyz2f05" water.xyz F05
"$crd2f01"
[ "$(sed -n 2,4p F01.F05 | tr -d '\r')" = "$(printf '%s\n' \
    '    8    1   0.00000   0.00000   0.11926' \
    '    1    2   0.00000   0.76324  -0.47705' \
    '    1    3   0.00000  -0.76324  -0.47705')" ] || fail "the XYZ did not come back"
[ "$(head -n 1 F05)" = " water" ] || fail "the title is not the first header record"

# A plain list from standard input, to standard output, with CR LF.
printf '6 1.5 -2.25 3.0\nC 0.00001 0 -0.00001\n' | "$xyz2f05" --crlf > list.f05
grep -q $'\r$' list.f05 || fail "no CR LF line ends"
"$crd2f01" list.f05 list.f01
[ "$(sed -n 2,3p list.f01 | tr -d '\r')" = "$(printf '%s\n' \
    '    6    1   1.50000  -2.25000   3.00000' \
    '    6    2   0.00001   0.00000  -0.00001')" ] || fail "the list did not come back"

expect_refusal() { # status, message, arguments...
    local status=$1 message=$2
    shift 2
    set +e
    "$xyz2f05" "$@" 2>err >out
    local got=$?
    set -e
    [ "$got" -eq "$status" ] || fail "xyz2f05 $*: status $got, not $status"
    grep -q "$message" err || fail "xyz2f05 $*: no '$message' in: $(cat err)"
    [ ! -s out ] || fail "xyz2f05 $*: wrote something"
}
printf '2\nbad\nC 0 0 0\nC 0 zero 0\n' > bad.xyz
expect_refusal 1 'bad.xyz:4: not an "element x y z" line' bad.xyz
{ echo 1000; echo many; for i in $(seq 1000); do echo "C $i 0 0"; done; } > many.xyz
expect_refusal 1 'too many atoms: 1000' many.xyz
printf '1\nfar\nC 10000 0 0\n' > far.xyz
expect_refusal 1 'a coordinate outside' far.xyz
expect_refusal 2 "unknown option '-x'" -x
expect_refusal 2 'too many arguments' a b c
echo "xyz2f05 converts and refuses as it should"
