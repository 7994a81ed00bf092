#!/usr/bin/env bash
# The layers depend one way: numbers and platform on nothing of ours,
# records on those two, formats (F05 and F01.F05) on records, conversion on
# formats, interchange (what joins other tools) on conversion, library (the
# one public header) on interchange. An include that reaches a layer above,
# or sideways between numbers and platform, fails this test.
set -u
root=${1:?usage: layers_test.sh SOURCE_DIR}
cd "$root/crd2f01" || exit 2
status=0
check() { # layer, the layers it must not include
    local hits
    hits=$(grep -rnE "^\s*#\s*include\s+\"crd2f01/($2)/" "$1" 2>/dev/null)
    if [ -n "$hits" ]; then
        printf '%s includes a layer it must not use:\n%s\n' "$1" "$hits"
        status=1
    fi
}
check numbers 'platform|records|formats|conversion|interchange|library'
check platform 'numbers|records|formats|conversion|interchange|library'
check records 'formats|conversion|interchange|library'
check formats 'conversion|interchange|library'
check conversion 'interchange|library'
check interchange 'library'
[ "$status" -eq 0 ] && echo "the layers include only what lies below them"
exit "$status"
