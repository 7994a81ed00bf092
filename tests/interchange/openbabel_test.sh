#!/usr/bin/env bash
# The Open Babel plugin driven for real, as a user would: obabel lists both
# formats; every shipped example goes structure -> F05 -> crd2f01 ->
# F01.F05 -> structure and comes back with the same atoms and coordinates;
# NEQ survives f05 -> f05; what F05 cannot hold is dropped with one
# warning; a file that is not F05 is refused with an error, not a crash.
#   openbabel_test.sh PLUGIN_DIR CRD2F01 SOURCE_DIR
set -euo pipefail
plugins="$1"
crd2f01="$2"
source="$3"
system=$(dirname "$(find /usr/lib -name 'xyzformat.so' -path '*openbabel*' | head -n 1)")
export BABEL_LIBDIR="$plugins:$system"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

formats=$(obabel -L formats)
grep -q '^f05 -- ' <<<"$formats" || { echo "obabel does not list f05"; exit 1; }
grep -q '^f01 -- .*\[Read-only\]' <<<"$formats" || { echo "obabel does not list f01 as read-only"; exit 1; }

for example in "$source"/examples/*/; do
    name=$(basename "$example")
    obabel "$example/F05" -if05 -oxyz -O "$name.xyz" 2>/dev/null
    obabel "$name.xyz" -ixyz -of05 -O "$name.f05" 2>"$name.warnings"
    [ "$(grep -c 'left out' "$name.warnings")" -eq 1 ] || { echo "$name: not one warning"; cat "$name.warnings"; exit 1; }
    "$crd2f01" "$name.f05" "$name.f01"
    cmp "$name.f01" "$example/expected.F01.F05" || { echo "$name: the round trip changed the table"; exit 1; }
    obabel "$name.f01" -if01 -oxyz -O "$name.back.xyz" 2>/dev/null
    diff <(tail -n +3 "$name.xyz") <(tail -n +3 "$name.back.xyz") || { echo "$name: atoms changed"; exit 1; }
    echo "$name: structure -> F05 -> crd2f01 -> F01.F05 -> structure, unchanged"
done

# NEQ, which no other format holds, survives f05 -> f05.
cat > neq.f05 <<'F05'
 NEQ of our own
 
 
 
       8         1         1
    0.0000000000D+00    0.0000000000D+00    0.2253725171D+00   11
    0.0000000000D+00    0.1442312678D+01   -0.9014881786D+00    7
    0.0000000000D+00   -0.1442312678D+01   -0.9014881786D+00   -3
    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    0
F05
"$crd2f01" neq.f05 neq.f01
obabel neq.f05 -if05 -of05 -O again.f05 -ab 2>/dev/null
"$crd2f01" again.f05 again.f01
cmp neq.f01 again.f01 || { echo "f05 -> f05 changed NEQ or coordinates"; exit 1; }

# Not an F05: refused with an error message, no crash, nothing written.
printf 'this is\nnot an F05\n' > junk.txt
set +e
obabel junk.txt -if05 -oxyz -O junk.xyz 2>junk.err
status=$?
set -e
[ "$status" -lt 128 ] || { echo "obabel died on a file that is not F05"; exit 1; }
grep -q 'not an F05' junk.err || { echo "no error for a file that is not F05"; cat junk.err; exit 1; }
[ ! -s junk.xyz ] || { echo "a structure was written from a file that is not F05"; exit 1; }
echo "the plugin reads, writes and refuses as it should"
