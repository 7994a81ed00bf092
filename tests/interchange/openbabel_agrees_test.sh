#!/usr/bin/env bash
# The plugin reads an F05 as crd2f01 reads it, byte for byte: every file of
# the fuzz corpora and the shipped examples, as they are and mutated (line
# ends CR LF, CR alone and CR CR LF, a CR inside the first line, a NUL, a
# Ctrl-Z, the file cut in half and inside its last line), goes to crd2f01
# and to obabel -if05. Where crd2f01 writes a table, obabel gives its atoms
# exactly (the table read back through -if01, both written as XYZ) or
# refuses both; where crd2f01 converts nothing, obabel converts nothing,
# with Open Babel's ordinary error.
#   openbabel_agrees_test.sh PLUGIN OPENBABEL_PLUGINS CRD2F01 SOURCE_DIR
set -euo pipefail
crd2f01="$3"
source="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/openbabel_plugin_folder.sh"
use_build_plugin "$1" "$2" "$work/plugins"
cd "$work"

mutate() { # MUTATION FILE: the mutated bytes on standard output
    local size
    size=$(wc -c <"$2")
    case "$1" in
        as-is) cat "$2" ;;
        crlf) sed 's/$/\r/' "$2" ;;
        cr) tr '\n' '\r' <"$2" ;;
        crcrlf) sed 's/$/\r\r/' "$2" ;;
        cr-in-title) sed '1s/^\(.\)/\1\r/' "$2" ;;
        nul) head -c $((size / 2)) "$2" && printf '\0' && tail -c +$((size / 2 + 1)) "$2" ;;
        ctrl-z) head -c $((size / 2)) "$2" && printf '\032' && tail -c +$((size / 2 + 1)) "$2" ;;
        half) head -c $((size / 2)) "$2" ;;
        cut-last-line) head -c $((size > 3 ? size - 3 : 0)) "$2" ;;
    esac
}

converts() { # FILE: obabel converted one molecule
    grep -qx '1 molecule converted' "$1"
}

cases=0
# Every corpus but the tables' (a table is read as a table by its content,
# by design) and the F05 writer's (molecules in binary, no files).
for original in "$source"/fuzz/corpus/*/* "$source"/examples/*/F05; do
    case $original in */corpus/table_read/* | */corpus/f05_writer/*) continue ;; esac
    for mutation in as-is crlf cr crcrlf cr-in-title nul ctrl-z half cut-last-line; do
        name="$(basename "$(dirname "$original")")-$(basename "$original")-$mutation"
        mutate "$mutation" "$original" >"$name.f05"
        crd2f01_status=0
        "$crd2f01" "$name.f05" "$name.f01" >"$name.crd2f01.out" 2>/dev/null || crd2f01_status=$?
        plugin_status=0
        obabel "$name.f05" -if05 -oxyz -ab -O "$name.xyz" 2>"$name.err" || plugin_status=$?
        if [ "$plugin_status" -ge 128 ]; then
            echo "$name: obabel died with status $plugin_status"
            exit 1
        fi
        if [ "$crd2f01_status" -eq 0 ]; then
            obabel "$name.f01" -if01 -oxyz -ab -O "$name.table.xyz" 2>"$name.table.err" || true
            if converts "$name.table.err"; then
                converts "$name.err" || { echo "$name: crd2f01 converts it, the plugin does not"; cat "$name.err"; exit 1; }
                # The first line is the count, the second the title (a table has none).
                cmp <(head -n 1 "$name.xyz"; tail -n +3 "$name.xyz") \
                    <(head -n 1 "$name.table.xyz"; tail -n +3 "$name.table.xyz") ||
                    { echo "$name: the plugin's atoms differ from crd2f01's"; exit 1; }
            elif converts "$name.err"; then
                echo "$name: the plugin reads atoms from it that crd2f01's table cannot give"
                cat "$name.table.err"
                exit 1
            fi
        else
            ! converts "$name.err" && grep -q '^\*\*\* Open Babel Error' "$name.err" ||
                { echo "$name: crd2f01 refuses it, the plugin gives no error"; cat "$name.err"; exit 1; }
            [ ! -s "$name.xyz" ] || { echo "$name: the plugin wrote a structure crd2f01 does not"; exit 1; }
        fi
        cases=$((cases + 1))
    done
done
echo "the plugin and crd2f01 agree on $cases files"
