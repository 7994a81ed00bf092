#!/usr/bin/env bash
# The Open Babel plugin driven for real, as a user would: obabel lists both
# formats; every shipped example goes structure -> F05 -> crd2f01 ->
# F01.F05 -> structure and comes back with the same atoms and coordinates;
# NEQ survives f05 -> f05; what F05 cannot hold is dropped with one
# warning; a file is read by what it holds, whatever its name; a file that
# is neither F05 nor table is refused with an error, not a crash.
#   openbabel_test.sh PLUGIN OPENBABEL_PLUGINS CRD2F01 SOURCE_DIR
set -euo pipefail
crd2f01="$3"
source="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/openbabel_plugin_folder.sh"
use_build_plugin "$1" "$2" "$work/plugins"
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

# A file that its end cuts inside the closing record, as one still being
# written: no molecule of fewer atoms, crd2f01's words; whole but for its
# line end, all atoms.
head -c 420 "$source/examples/water/F05" > cut.f05
obabel cut.f05 -if05 -oxyz -O cut.xyz 2>cut.err || true
grep -q 'cut.f05:10: end of file inside coordinate record 4 of the block, after 48 of its 65 columns' cut.err ||
    { echo "no end of file told for a cut closing record"; cat cut.err; exit 1; }
[ ! -s cut.xyz ] || { echo "a structure was written from a cut F05"; exit 1; }
head -c 437 "$source/examples/water/F05" > whole.f05
obabel whole.f05 -if05 -oxyz -O whole.xyz 2>/dev/null
[ "$(head -n 1 whole.xyz)" = 3 ] || { echo "the closing record without its line end lost atoms"; exit 1; }

# Not an F05: refused with an error message, no crash, nothing written.
printf 'this is\nnot an F05\n' > junk.txt
set +e
obabel junk.txt -if05 -oxyz -O junk.xyz 2>junk.err
status=$?
set -e
[ "$status" -lt 128 ] || { echo "obabel died on a file that is not F05"; exit 1; }
grep -q 'not an F05' junk.err || { echo "no error for a file that is not F05"; cat junk.err; exit 1; }
! grep -q $'\r' junk.err && ! grep -qx '' junk.err ||
    { echo "crd2f01's CR LF line ends or an empty line inside Open Babel's error"; exit 1; }
[ ! -s junk.xyz ] || { echo "a structure was written from a file that is not F05"; exit 1; }

# Told by what it holds: the table under its usual name, which Open Babel
# takes for f05 by its ending, and an F05 under a table's name.
cp "$source/examples/water/expected.F01.F05" F01.F05
obabel F01.F05 -O y.xyz 2>by_name.err
grep -qx '1 molecule converted' by_name.err && [ "$(wc -l <by_name.err)" -eq 1 ] ||
    { echo "F01.F05 named as it is not read as the table, quietly"; cat by_name.err; exit 1; }
obabel F01.F05 -if01 -oxyz -O as_table.xyz 2>/dev/null
cmp y.xyz as_table.xyz || { echo "F01.F05 read otherwise by its name than as a table"; exit 1; }
cp "$source/examples/water/F05" water.f01
obabel water.f01 -oxyz -O from_f05.xyz 2>/dev/null
obabel "$source/examples/water/F05" -if05 -oxyz -O as_f05.xyz 2>/dev/null
cmp from_f05.xyz as_f05.xyz || { echo "an F05 named *.f01 not read as an F05"; exit 1; }
# An F05 whose title is the table's header is still the F05 crd2f01 converts.
{ head -n 1 F01.F05; tail -n +2 "$source/examples/water/F05"; } > header_title.f05
"$crd2f01" header_title.f05 header_title.f01
obabel header_title.f05 -if05 -oxyz -O header_title.xyz 2>/dev/null
obabel header_title.f01 -if01 -oxyz -O header_title.table.xyz 2>/dev/null
diff <(tail -n +3 header_title.xyz) <(tail -n +3 header_title.table.xyz) ||
    { echo "an F05 titled with the table's header not read as crd2f01 converts it"; exit 1; }

# A title that crd2f01 would take for the marker record is left out, with
# the one warning, and the molecule is written.
{
    echo 1
    echo "title 0.1234567D+00    0.1234567890D+00    0.1234567890D+00    1"
    echo "O 0.5 -0.25 1.0"
} > marker_title.xyz
obabel marker_title.xyz -of05 -O marker_title.f05 2>marker_title.err
[ "$(grep -c 'left out: the title, which crd2f01 would take for the marker record' marker_title.err)" -eq 1 ] ||
    { echo "no one warning for a title like a marker record"; cat marker_title.err; exit 1; }
"$crd2f01" marker_title.f05 marker_title.f01
grep -qx '    8    1   0.50000  -0.25000   1.00000' <(tr -d '\r' <marker_title.f01) ||
    { echo "the molecule with a title like a marker record was not written"; exit 1; }

# Frames after the first are left out with a warning, not an error: the
# first is written, and obabel counts it alone.
printf '1\nfirst\nO 0.5 -0.25 1.0\n1\nsecond\nN 1 2 3\n1\nthird\nC 0 0 0\n' > frames.xyz
status=0
obabel frames.xyz -of05 -O frames.f05 2>frames.err || status=$?
[ "$status" -eq 0 ] && [ "$(grep -c 'only the first is written' frames.err)" -eq 1 ] &&
    grep -q 'Open Babel Warning  *in f05' frames.err && ! grep -q 'Error' frames.err &&
    grep -qx '1 molecule converted' frames.err ||
    { echo "frames after the first not left out with one warning (status $status)"; cat frames.err; exit 1; }
"$crd2f01" frames.f05 frames.f01
[ "$(sed -n '2,/^---/p' frames.f01 | sed '$d' | tr -d '\r')" = '    8    1   0.50000  -0.25000   1.00000' ] ||
    { echo "the first frame is not what was written"; cat frames.f01; exit 1; }

# A line notation's molecule: its isotopes are left out with the one
# warning, and its lack of coordinates is told.
obabel '-:[2H]O[2H]' -of05 -O notation.f05 2>notation.err
grep -q 'left out: bonds, isotopes$' notation.err &&
    grep -q 'no coordinates: every atom is at the origin' notation.err ||
    { echo "isotopes or missing coordinates not told"; cat notation.err; exit 1; }

# A damaged table: Open Babel's ordinary error naming the line, nothing written.
sed '3s/.\{14\}$//' "$source/examples/water/expected.F01.F05" > cut.f01
obabel cut.f01 -if01 -oxyz -O cut.xyz 2>cut.err || true
grep -q 'cut.f01:3: a row of 27 columns, shorter than an atom row' cut.err &&
    grep -qx '0 molecules converted' cut.err || { echo "a cut row not refused"; cat cut.err; exit 1; }
[ ! -s cut.xyz ] || { echo "a structure was written from a cut table"; exit 1; }
# README's chain with a molecule the plugin refuses: Open Babel leaves its
# own output empty with status 0; crd2f01 says the F05 is empty and keeps
# the older table.
{
    echo 1000
    echo "too many atoms"
    for i in $(seq 1000); do echo "He $((i * 4)) 0 0"; done
} > big.xyz
cp "$source/examples/water/expected.F01.F05" big.f01
obabel big.xyz -O big.f05 -of05 2>/dev/null
status=0
"$crd2f01" big.f05 big.f01 >/dev/null 2>big.err || status=$?
[ "$status" -eq 1 ] && grep -qx 'crd2f01: big.f05: empty (no record, so no marker record)' big.err ||
    { echo "crd2f01 does not say that the F05 left by a refusal is empty"; cat big.err; exit 1; }
cmp big.f01 "$source/examples/water/expected.F01.F05" || { echo "the older table was not kept"; exit 1; }
# A full device, to a file named and to standard output: Open Babel's
# error with the system's reason, and no molecule counted. The small F05
# fails only at the flush; that of 999 atoms (some 80 KB) already while
# it is written.
{
    echo 999
    echo many
    for i in $(seq 999); do echo "He $((i * 4)) 0 0"; done
} > many.xyz
for input in marker_title.xyz many.xyz; do
    for to in named standard; do
        status=0
        if [ "$to" = named ]; then
            obabel "$input" -of05 -O /dev/full 2> full.err || status=$?
        else
            obabel "$input" -of05 > /dev/full 2> full.err || status=$?
        fi
        [ "$status" -lt 128 ] && grep -q 'Open Babel Error  *in f05' full.err &&
            grep -qx '  writing the F05 failed: No space left on device' full.err &&
            grep -qx '0 molecules converted' full.err ||
            { echo "$input to a full device ($to): not told (status $status)"; cat full.err; exit 1; }
    done
done
# An F05 whose block lies past 300 KB of text, far beyond the first block
# the plugin reads, and a table: from a file, from standard input
# redirected from the file (which can seek) and through a pipe (which
# cannot, so the run keeps what it reads), the same atoms as crd2f01's table.
{
    head -n 6 "$source/examples/benzene/F05"
    for i in $(seq 4000); do printf '%079d\n' "$i"; done
    tail -n +7 "$source/examples/benzene/F05"
} > late.f05
"$crd2f01" late.f05 late.f01
obabel late.f01 -if01 -oxyz -ab -O late.expected.xyz 2>/dev/null
for input in late.f05 late.f01; do
    format=${input##*.}
    obabel "$input" -i"$format" -oxyz -ab -O "$input.file.xyz" 2>/dev/null
    obabel -i"$format" -oxyz -ab < "$input" > "$input.redirected.xyz" 2>/dev/null
    cat "$input" | obabel -i"$format" -oxyz -ab > "$input.piped.xyz" 2>/dev/null
    for read in file redirected piped; do
        diff <(tail -n +3 late.expected.xyz) <(tail -n +3 "$input.$read.xyz") ||
            { echo "$input read from a $read input: not crd2f01's atoms"; exit 1; }
    done
done
echo "the plugin reads the same from a file, a redirection and a pipe"
echo "the plugin reads, writes and refuses as it should"
