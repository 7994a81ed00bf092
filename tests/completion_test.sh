#!/usr/bin/env bash
# The bash completion of crd2f01 and xyz2f05, sourced into this bash: the
# options each program has, and file names (blanks and all) for at most
# two operands.
#   completion_test.sh COMPLETION_SCRIPT
set -euo pipefail
export LC_ALL=C
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch -- water.f05 water.xyz 'my water.xyz' --odd.f05
. "$script"
failed=0
# expect WANTED WORD...: the completions of the last word, sorted, one a
# line, are WANTED.
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _crd2f01
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | sed '/^$/d')
    if [ "$got" != "$wanted" ]; then
        echo "'$*': offered"$'\n'"$got"$'\n'"instead of"$'\n'"$wanted"
        failed=1
    fi
}
lines() { printf '%s\n' "$@"; }
expect "$(lines -- --help --version)" crd2f01 --
expect --help crd2f01 --h
expect "$(lines --crlf)" xyz2f05 --c
expect "" crd2f01 --c
expect "$(lines -- --crlf --help --version -V -h)" /usr/bin/xyz2f05 -
expect "$(lines water.f05 water.xyz)" crd2f01 wat
expect "my water.xyz" xyz2f05 my
expect "$(lines water.f05 water.xyz)" crd2f01 -- wat
expect "--odd.f05" crd2f01 -- --
expect "$(lines water.f05 water.xyz)" crd2f01 my.f05 wat
expect "$(lines water.f05 water.xyz)" xyz2f05 --crlf - wat
expect "" crd2f01 a.f05 b.f01 wat
expect "" crd2f01 -- a b wat
[ "$(complete -p crd2f01 xyz2f05)" = "complete -F _crd2f01 crd2f01"$'\n'"complete -F _crd2f01 xyz2f05" ] || {
    echo "not registered for both programs: $(complete -p crd2f01 xyz2f05)"
    failed=1
}
[ "$failed" = 0 ] && echo "the completion offers each program's options and file names"
exit "$failed"
