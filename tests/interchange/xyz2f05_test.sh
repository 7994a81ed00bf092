#!/usr/bin/env bash
# xyz2f05 as a user runs it: an XYZ file and a plain list become F05s that
# crd2f01 converts back to the same coordinates; then one table of hostile
# inputs, each with the status, the whole of standard error and the files
# afterwards: a refused input leaves the older F05 as it was and nothing
# beside it, a warned one replaces it.
#   xyz2f05_test.sh XYZ2F05 CRD2F01
set -euo pipefail
xyz2f05="$1"
crd2f01="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
    echo "$1"
    exit 1
}

printf '3\nwater\nO 0.0 0.0 0.11926\nH 0.0 0.76324 -0.47705\nh 0.0 -0.76324 -0.47705\n' > water.xyz
"$xyz2f05" water.xyz F05
"$crd2f01"
[ "$(sed -n 2,4p F01.F05 | tr -d '\r')" = "$(printf '%s\n' \
    '    8    1   0.00000   0.00000   0.11926' \
    '    1    2   0.00000   0.76324  -0.47705' \
    '    1    3   0.00000  -0.76324  -0.47705')" ] || fail "the XYZ did not come back"
[ "$(head -n 1 F05)" = " water" ] || fail "the title is not the first header record"
cp F05 older.f05

# A plain list from standard input, to standard output, with CR LF.
printf '6 1.5 -2.25 3.0\nC 0.00001 0 -0.00001\n' | "$xyz2f05" --crlf > list.f05
grep -q $'\r$' list.f05 || fail "no CR LF line ends"
"$crd2f01" list.f05 list.f01
[ "$(sed -n 2,3p list.f01 | tr -d '\r')" = "$(printf '%s\n' \
    '    6    1   1.50000  -2.25000   3.00000' \
    '    6    2   0.00001   0.00000  -0.00001')" ] || fail "the list did not come back"

# The replaced file keeps the older one's mode; a new one gets the mode
# the file-creation mask gives.
cp older.f05 kept.f05
chmod 640 kept.f05
"$xyz2f05" water.xyz kept.f05
[ "$(stat -c %a kept.f05)" = 640 ] || fail "the replaced file's mode is $(stat -c %a kept.f05), not 640"
(umask 077 && "$xyz2f05" water.xyz new.f05)
[ "$(stat -c %a new.f05)" = 600 ] || fail "a new file's mode is $(stat -c %a new.f05), not 600"

# One case: STATUS, the input's bytes (a printf format), standard error
# with its lines joined by '|' (IN stands for the input's name), then the
# F01.F05 rows, joined by '|', that crd2f01 makes of the result when
# STATUS is 0. Each runs in a folder of its own with an older F05.
hostile() {
    local status=$1 input=$2 expected=$3 rows=${4:-}
    local dir="case$((++cases))"
    mkdir "$dir"
    cp older.f05 "$dir/old.f05"
    # shellcheck disable=SC2059 # the input is a format by design
    printf -- "$input" > "$dir/in.xyz"
    set +e
    (cd "$dir" && "$xyz2f05" in.xyz old.f05 > out 2> err)
    local got=$?
    set -e
    local said
    said="$(tr '\n' '|' < "$dir/err")"
    said="${said%|}"
    local what="case $cases ($(head -c 60 "$dir/in.xyz" | tr '\n\0' '/@'))"
    [ "$got" -eq "$status" ] || fail "$what: status $got, not $status; said: $said"
    [ "$said" = "${expected//IN/in.xyz}" ] || fail "$what: said '$said', not '${expected//IN/in.xyz}'"
    [ ! -s "$dir/out" ] || fail "$what: wrote on standard output"
    [ "$(cd "$dir" && ls -A | sort | tr '\n' ' ')" = "err in.xyz old.f05 out " ] ||
        fail "$what: files afterwards: $(ls -A "$dir")"
    if [ "$status" -ne 0 ]; then
        cmp -s older.f05 "$dir/old.f05" || fail "$what: the older F05 was changed"
        return
    fi
    (cd "$dir" && "$crd2f01" old.f05 old.f01) || fail "$what: crd2f01 refused the F05"
    [ "$(sed -n '2,/^---/p' "$dir/old.f01" | sed '$d' | tr -d '\r' | tr '\n' '|')" = "$rows|" ] ||
        fail "$what: the rows are $(sed -n '2,/^---/p' "$dir/old.f01" | sed '$d' | tr '\n' '|')"
}
cases=0
row1='    6    1   0.00000   0.00000   0.00000'
# Values that cannot be written are refused before any is formatted.
hostile 1 '1\nt\nO nan 0 0\n' 'xyz2f05: IN:3: "nan" is not a finite number'
hostile 1 '1\nt\nO 0 -Inf 0\n' 'xyz2f05: IN:3: "-Inf" is not a finite number'
hostile 1 '1\nt\nO 0 0 1e400\n' 'xyz2f05: IN:3: "1e400" is beyond what a double holds'
hostile 1 '1\nt\nO 0 0x10 0\n' 'xyz2f05: IN:3: "0x10" is not a number'
hostile 1 '1\nt\nC 10000 0 0\n' \
    'xyz2f05: IN:3: the coordinate "10000" is outside -999.99999 to 9999.99999 angstrom'
# Counts and lines that do not make the frame the count gives.
hostile 1 '2\nt\nC 0 0 0\nC 1 0 0\nC 2 0 0\n' \
    'xyz2f05: IN:5: not the atom count of a next frame, and the count on line 1 gives 2 atoms'
hostile 1 '1\nt\nC 0 0 0\nend\n' \
    'xyz2f05: IN:4: not the atom count of a next frame, and the count on line 1 gives 1 atom'
hostile 1 '3\nt\nC 0 0 0\nC 1 0 0\n' 'xyz2f05: IN: the file ends after 2 of the 3 atoms that the count on line 1 gives'
hostile 1 '1\n' 'xyz2f05: IN: the file ends before the title line that follows the count on line 1'
hostile 1 '-1\nt\n' 'xyz2f05: IN:1: the count -1 is not a number of atoms'
hostile 1 '0\nt\n' 'xyz2f05: IN:1: the count is 0, and an F05 needs at least one atom'
hostile 1 '4294967304\nt\nC 0 0 0\n' 'xyz2f05: IN:1: too many atoms: 4294967304, and an F05 holds at most 999'
hostile 1 '1\nt\nC 0 0 0\n2147483648\nt\n' 'xyz2f05: IN:4: the count 2147483648 is more than an int holds'
hostile 1 '1\nt\nC 0 0 0\n2\nt\nC 0 0 0\n\n' \
    'xyz2f05: IN:7: a blank line among the atoms of the frame whose count is on line 4'
hostile 1 '' 'xyz2f05: IN: empty: no atoms'
hostile 1 '\n \n' 'xyz2f05: IN: no atoms: an F05 needs at least one'
hostile 1 '2\nbad\nC 0 0 0\nC 0 zero 0\n' 'xyz2f05: IN:4: "zero" is not a number'
hostile 1 '1\nt\nC 0 0\n' 'xyz2f05: IN:3: not an "element x y z" line'
# Bytes that are not text, wherever they stand.
hostile 1 '1\nt\nC 0\0 0 0\n' 'xyz2f05: IN:3: the byte "\x00" in column 4 is not text'
hostile 1 '1\nt\033[1m\nC 0 0 0\n' 'xyz2f05: IN:2: the byte "\x1b" in column 2 is not text'
hostile 1 '1\rt\rC 0 0 0\r' 'xyz2f05: IN:1: the byte "\r" in column 2 is not text'
hostile 1 '1\nt\nC 0 0 0\n1\nt\x1a\nC 0 0 0\n' 'xyz2f05: IN:5: the byte "\x1a" in column 2 is not text'
# Elements: numbers within an int and the table, no dummy atoms; names
# are shown escaped.
hostile 1 '1\nt\n4294967302 1 2 3\n' 'xyz2f05: IN:3: atomic number "4294967302" is not an element (1 to 118)'
hostile 1 '1\nt\n119 1 2 3\n' 'xyz2f05: IN:3: atomic number "119" is not an element (1 to 118)'
hostile 1 '1\nt\n0 1 2 3\n' 'xyz2f05: IN:3: atomic number 0 is a dummy atom, and an F05 holds only elements'
hostile 1 '1\nt\nX 0 0 0\n' 'xyz2f05: IN:3: "X" is a dummy atom, and an F05 holds only elements'
hostile 1 '1\nt\nbq 0 0 0\n' 'xyz2f05: IN:3: "bq" is a dummy atom, and an F05 holds only elements'
hostile 1 '1\nt\nDu 0 0 0\n' 'xyz2f05: IN:3: "Du" is a dummy atom, and an F05 holds only elements'
hostile 1 '1\nt\nC1 0 0 0\n' 'xyz2f05: IN:3: "C1" is not an element'
hostile 1 '1\nt\n\xc3\xa9\x22 0 0 0\n' 'xyz2f05: IN:3: "\xc3\xa9\"" is not an element'
# Too many atoms, counted or listed.
hostile 1 "1000\nmany\n$(for i in $(seq 1000); do printf 'C %d 0 0\\n' "$i"; done)" \
    'xyz2f05: IN:1: too many atoms: 1000, and an F05 holds at most 999'
hostile 1 "$(for i in $(seq 1000); do printf 'C %d 0 0\\n' "$i"; done)" \
    'xyz2f05: IN:1000: too many atoms: more than 999, and an F05 holds at most 999'
# Read and written, with a word for what is left out.
hostile 0 '1\nt\nC 0 0 0\n2\nu\nC 1 1 1\nC 2 2 2\n1\nv\nanything\n\n\n' \
    'xyz2f05: IN: 3 frames read; an F05 holds one molecule: only the first is written' "$row1"
hostile 0 '1\r\nt\r\nC 0 0 0\r\n\r\n \t\n' '' "$row1"
hostile 0 '1\nLattice="1 0 0 0 1 0 0 0 1" Properties=species:S:1:pos:R:3:forces:R:3 pbc="T T T" e=1\nC 0 0 0 1 2 3\n' \
    'xyz2f05: IN:2: what an F05 cannot hold is left out: the unit cell, the per-atom values (forces)' \
    "$row1"
hostile 0 '2\nProperties=pos:R:3:species:S:1\n1.5 0 0 O\n0 0 0 H\n' '' \
    '    8    1   1.50000   0.00000   0.00000|    1    2   0.00000   0.00000   0.00000'
hostile 1 '1\nProperties=species:S:1:pos:R\nC 0 0 0\n' 'xyz2f05: IN:2: Properties= is not a list of name:type:count'
hostile 1 '1\nProperties=species:S:1:mass:R:1\nC 0\n' 'xyz2f05: IN:2: Properties= gives no species or no pos column'
hostile 1 '1\nProperties=species:S:1:pos:R:3:q:R:1\nC 0 0 0\n' 'xyz2f05: IN:3: fewer columns than the 5 that Properties= gives'
hostile 0 '2\nt\nC 0 0 0 0.5\nC 0 0 0 -0.5 x\n' \
    'xyz2f05: IN:3: what an F05 cannot hold is left out: the atom lines'"'"' further columns (after x y z, on 2 lines from this one on)' \
    "$row1|    6    2   0.00000   0.00000   0.00000"
hostile 0 '2\nt\nD 0 0 0\nt 0 0 1\n' \
    'xyz2f05: IN:3: what an F05 cannot hold is left out: isotopes ("D" and every deuterium and tritium after it, written as hydrogen)' \
    '    1    1   0.00000   0.00000   0.00000|    1    2   0.00000   0.00000   1.00000'
hostile 0 "1\n$(printf '%15sD%19sD%19sD%7s1' '' '' '' '')\nC 0 0 0\n" \
    'xyz2f05: IN:2: what an F05 cannot hold is left out: the title, which crd2f01 would take for the marker record' "$row1"
hostile 0 "1\n$(printf 'x%.0s' $(seq 1100))\nC 0 0 0\n" \
    'xyz2f05: IN:2: what an F05 cannot hold is left out: the title'"'"'s part past one record' "$row1"
hostile 1 "1\n$(head -c 1048577 /dev/zero | tr '\0' t)\nC 0 0 0\n" \
    'xyz2f05: IN: a line longer than 1048576 bytes, which no XYZ holds'

# The first header record is the title cut as told; the second names the
# input, escaped.
[ "$(head -n 1 "case$((cases - 1))/old.f05" | wc -c)" -eq 1025 ] || fail "the cut title is not 1023 bytes"
printf '1\nt\nC 0 0 0\n' > $'odd\n\033name.xyz'
"$xyz2f05" $'odd\n\033name.xyz' odd.f05
[ "$(sed -n 2p odd.f05)" = ' coordinates in bohr, made by xyz2f05 from odd\n\x1bname.xyz' ] ||
    fail "the input's name is not escaped in the header: $(sed -n 2p odd.f05)"

# Files that cannot be read or written: the file and the system's reason.
expect() { # status, standard error, arguments...
    local status=$1 message=$2
    shift 2
    set +e
    "$xyz2f05" "$@" 2> err > out
    local got=$?
    set -e
    [ "$got" -eq "$status" ] || fail "xyz2f05 $*: status $got, not $status"
    [ "$(cat err)" = "$message" ] || fail "xyz2f05 $*: said '$(cat err)', not '$message'"
}
mkdir folder
expect 1 'xyz2f05: folder: read: Is a directory' folder out.f05
expect 1 'xyz2f05: missing.xyz: open: No such file or directory' missing.xyz out.f05
expect 1 'xyz2f05: folder: a folder, not a file: Is a directory' water.xyz folder
expect 1 'xyz2f05: /dev/full: write: No space left on device' water.xyz /dev/full
expect 1 'xyz2f05: no/such/folder.f05: create a new file in its folder: No such file or directory' \
    water.xyz no/such/folder.f05
expect 2 "xyz2f05: unknown option '-x'"$'\n'"Try 'xyz2f05 --help'." -x
expect 2 "xyz2f05: unknown option '--crlf\\n'"$'\n'"Try 'xyz2f05 --help'." $'--crlf\n'
expect 2 'xyz2f05: too many arguments'$'\n'"Try 'xyz2f05 --help'." a b c

# A file of another kind: the line at fault, then what the file looks like
# and the command that makes an F05 of it; an XYZ's own fault gets no more.
# Each case: the input, then the lines on standard error, joined by '#'.
cp F05 methane.f05
printf 'HETATM    1  O   HOH     1       0.000   0.000   0.119  1.00  0.00           O\nEND\n' > m.pdb
printf 'water\n OpenBabel\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.1190 O   0  0\n' > w.sdf
printf 'data_water\n_cell_length_a 9\n' > w.cif
printf '3\nwater\nO 0 0 0.119\nH 0 0.763 -0.477\nH 0 -0.763 -0.477x\n' > bad.xyz
not_xyz=', not an XYZ; make an F05 of it with: '
as_it_is='this looks like an F05 already, not an XYZ; crd2f01 converts it as it is: crd2f01'
while IFS='#' read -r input first second; do
    expect 1 "$first${second:+$'\n'$second}" "$input" out.f05
done << EOF
methane.f05#xyz2f05: methane.f05:1: not an "element x y z" line#xyz2f05: methane.f05: $as_it_is methane.f05
m.pdb#xyz2f05: m.pdb:1: "HETATM" is not an element#xyz2f05: m.pdb: this looks like a PDB file${not_xyz}obabel m.pdb -O m.f05
w.sdf#xyz2f05: w.sdf:1: not an "element x y z" line#xyz2f05: w.sdf: this looks like an SDF or MOL file${not_xyz}obabel w.sdf -O w.f05
w.cif#xyz2f05: w.cif:1: not an "element x y z" line#xyz2f05: w.cif: this looks like a CIF file${not_xyz}obabel w.cif -O w.f05
F01.F05#xyz2f05: F01.F05:1: "|" is not an element#xyz2f05: F01.F05: this looks like an F01.F05 table (what crd2f01 writes)${not_xyz}obabel -if01 F01.F05 -O F01.F05.f05
bad.xyz#xyz2f05: bad.xyz:5: "-0.477x" is not a number#
EOF
expect 1 $'xyz2f05: standard input:1: not an "element x y z" line\n'"xyz2f05: standard input: $as_it_is -" \
    - out.f05 < methane.f05
# From a pipe whose writer stays open the refusal does not wait for more
# lines to name the kind: it tells the line at fault and ends.
mkfifo held
exec 3<> held
cat methane.f05 >&3
expect 1 'xyz2f05: standard input:1: not an "element x y z" line' - out.f05 < held
exec 3>&-
rm held
# No file has the empty name: refused before the XYZ is read or a file made.
expect 2 'xyz2f05: an empty name for the F05 (standard output is -)'$'\n'"Try 'xyz2f05 --help'." water.xyz ''
expect 2 'xyz2f05: an empty name for the XYZ (standard input is -)'$'\n'"Try 'xyz2f05 --help'." '' out.f05
[ ! -e out.f05 ] || fail "a refused run left out.f05"
[ -z "$(find . -maxdepth 1 -name '.*xyz2f05-*')" ] || fail "a refused run left $(find . -name '.*xyz2f05-*')"

# A result that is the XYZ itself, by any name or link, or standard input
# read from it, is refused before anything is written: the XYZ keeps its
# bytes and nothing is left beside it.
mkdir own
printf '1\nt\nC 0 0 0\n' > own/self.xyz
cp own/self.xyz self.orig
ln own/self.xyz own/hard.xyz
ln -s self.xyz own/sym.xyz
ln -s ../own/sym.xyz own/chain.xyz
own() { # input, result, the input as named in the message
    local status
    set +e
    (cd own && if [ "$1" = - ]; then "$xyz2f05" - "$2" < self.xyz; else "$xyz2f05" "$1" "$2"; fi) > out 2> err
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "xyz2f05 $1 $2, its own source: status $status"
    [ "$(cat err)" = "xyz2f05: $2: the same file as the XYZ $3: nothing is written, and the XYZ stays as it was" ] ||
        fail "xyz2f05 $1 $2, its own source, said: $(cat err)"
    [ ! -s out ] || fail "xyz2f05 $1 $2, its own source: wrote on standard output"
    cmp -s self.orig own/self.xyz || fail "xyz2f05 $1 $2 changed its own source"
    [ "$(ls -A own | tr '\n' ' ')" = "chain.xyz hard.xyz self.xyz sym.xyz " ] &&
        [ -L own/sym.xyz ] && [ -L own/chain.xyz ] ||
        fail "xyz2f05 $1 $2, its own source: files afterwards: $(ls -lA own)"
}
own self.xyz self.xyz self.xyz
own self.xyz ./self.xyz self.xyz
own self.xyz ../own/self.xyz self.xyz
own self.xyz hard.xyz self.xyz
own self.xyz sym.xyz self.xyz
own sym.xyz self.xyz sym.xyz
own self.xyz chain.xyz self.xyz
own - self.xyz 'standard input'
# Standard output appended to the XYZ, or opened onto it, is the XYZ too.
for how in append onto; do
    set +e
    (cd own && if [ "$how" = append ]; then "$xyz2f05" self.xyz >> self.xyz; else "$xyz2f05" - < self.xyz 1<> self.xyz; fi) 2> err
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "standard output $how the XYZ: status $status"
    case "$(cat err)" in
    "xyz2f05: standard output: the same file as the XYZ "*": nothing is written, and the XYZ stays as it was") ;;
    *) fail "standard output $how the XYZ said: $(cat err)" ;;
    esac
    cmp -s self.orig own/self.xyz || fail "standard output $how the XYZ changed it"
done

# A result that is a symbolic link is written through, as crd2f01 writes
# through it: the file the links lead to gets the F05 (keeping its mode),
# the links stay, and nothing is left in any folder. A link to nothing
# makes the file it names.
"$xyz2f05" water.xyz direct.f05
mkdir linked linked/a linked/b
echo 'an older F05 of another molecule' > linked/b/target.f05
chmod 640 linked/b/target.f05
ln -s ../b/target.f05 linked/a/first
ln -s a/first linked/second
ln -s new.f05 linked/b/dangling
"$xyz2f05" water.xyz linked/second
"$xyz2f05" water.xyz linked/b/dangling
cmp -s direct.f05 linked/b/target.f05 || fail "a linked result: its target does not hold the F05"
# A link to a pipe (/dev/stdout in a pipeline) is written as it is.
"$xyz2f05" water.xyz /dev/stdout | cat > piped.f05
cmp -s direct.f05 piped.f05 || fail "/dev/stdout into a pipe does not get the F05"
cmp -s direct.f05 linked/b/new.f05 || fail "a link to nothing: the file it names does not hold the F05"
[ "$(readlink linked/second)" = a/first ] && [ "$(readlink linked/a/first)" = ../b/target.f05 ] &&
    [ "$(readlink linked/b/dangling)" = new.f05 ] || fail "a linked result: the links changed: $(ls -lR linked)"
[ "$(stat -c %a linked/b/target.f05)" = 640 ] || fail "a linked result: the target's mode is not kept"
[ "$(find linked | sort | tr '\n' ' ')" = \
    "linked linked/a linked/a/first linked/b linked/b/dangling linked/b/new.f05 linked/b/target.f05 linked/second " ] ||
    fail "a linked result: files afterwards: $(find linked)"
# A broken pipe is told, not fatal: the F05 of 999 atoms is more than a
# pipe holds, and head reads none of it.
{ echo 999; echo many; for i in $(seq 999); do echo "C $i 0 0"; done; } > many.xyz
set +e
"$xyz2f05" many.xyz 2> err | head -c 0
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 1 ] || fail "a broken pipe gave status $status"
[ "$(cat err)" = 'xyz2f05: standard output: write: Broken pipe' ] || fail "a broken pipe said: $(cat err)"
# Standard output closed at start: the F05 would go to the null device that
# took its place. Said as crd2f01 says it, no success, and no file gets it.
for output in standard -; do
    mkdir closed
    set +e
    if [ "$output" = - ]; then
        (cd closed && "$xyz2f05" ../water.xyz - >&- 2> ../err)
    else
        (cd closed && "$xyz2f05" ../water.xyz >&- 2> ../err)
    fi
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "a closed standard output ($output): status $status"
    [ "$(cat err)" = 'xyz2f05: standard output: closed when the run started; its lines are lost' ] ||
        fail "a closed standard output ($output) said: $(cat err)"
    [ -z "$(ls -A closed)" ] || fail "a closed standard output ($output): files afterwards: $(ls -A closed)"
    rmdir closed
done
# A file read-only for its user stays as it was.
if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
    mkdir guarded
    cp older.f05 guarded/old.f05
    chmod 444 guarded/old.f05
    chown -R 65534:65534 guarded
    chmod 755 .
    set +e
    setpriv --reuid=65534 --regid=65534 --clear-groups "$xyz2f05" water.xyz guarded/old.f05 2> err
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "a read-only F05: status $status"
    [ "$(cat err)" = 'xyz2f05: guarded/old.f05: the file is read-only, and stays as it was' ] ||
        fail "a read-only F05 said: $(cat err)"
    cmp -s older.f05 guarded/old.f05 || fail "a read-only F05 was changed"
    # The new file goes into the folder of the link's target, not the
    # link's own, which this user may not write.
    mkdir -p guarded/mine
    echo 'an older F05 of another molecule' > guarded/mine/target.f05
    chown -R 65534:65534 guarded/mine
    chown 0:0 guarded
    ln -s mine/target.f05 guarded/link.f05
    setpriv --reuid=65534 --regid=65534 --clear-groups "$xyz2f05" water.xyz guarded/link.f05 ||
        fail "a link in a folder its user may not write, to a file it may: not written through"
    cmp -s direct.f05 guarded/mine/target.f05 && [ -L guarded/link.f05 ] ||
        fail "a link in a folder its user may not write: the target does not hold the F05"
fi

# The replaced file keeps the older one's owner and group where the
# system allows it, the group alone for a member of it, and the older
# file's mode; what it cannot keep is told in one line naming what the
# file has now. One case: the user (setpriv's options, or root), the older
# file's owner:group and mode, then the new file's owner:group and
# standard error (F stands for the file's name). The folder is open to all.
if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
    chmod 755 .
    owners=0
    owned() {
        local who=$1 older=$2 mode=$3 after=$4 expected=$5
        local dir="owners$((++owners))" status
        mkdir "$dir"
        chmod 777 "$dir"
        cp older.f05 "$dir/shared.f05"
        chown "$older" "$dir/shared.f05"
        chmod "$mode" "$dir/shared.f05"
        set +e
        if [ "$who" = root ]; then
            "$xyz2f05" water.xyz "$dir/shared.f05" 2> err
        else
            # shellcheck disable=SC2086 # the user's options, split
            setpriv $who "$xyz2f05" water.xyz "$dir/shared.f05" 2> err
        fi
        status=$?
        set -e
        local what="$who over $older $mode"
        [ "$status" -eq 0 ] || fail "$what: status $status: $(cat err)"
        cmp -s direct.f05 "$dir/shared.f05" || fail "$what: the F05 was not replaced"
        [ "$(stat -c '%u:%g %a' "$dir/shared.f05")" = "$after $mode" ] ||
            fail "$what: the new file has $(stat -c '%u:%g %a' "$dir/shared.f05"), not $after $mode"
        [ "$(cat err)" = "${expected//F/$dir/shared.f05}" ] || fail "$what: said '$(cat err)'"
        [ "$(ls -A "$dir")" = shared.f05 ] || fail "$what: files afterwards: $(ls -A "$dir")"
    }
    member='--reuid=65534 --regid=65534 --groups=100'
    stranger='--reuid=65534 --regid=65534 --clear-groups'
    owned root 65534:100 640 65534:100 ''
    # Giving a file away clears its set-user-ID bit: set again.
    owned root 65534:100 4755 65534:100 ''
    owned "$member" 65534:100 664 65534:100 ''
    owned "$member" 0:100 664 65534:100 \
        'xyz2f05: F: owner and group 65534:100 (mode 664), not the older file'"'"'s 0:100: Operation not permitted'
    owned "$stranger" 0:0 666 65534:65534 \
        'xyz2f05: F: owner and group 65534:65534 (mode 666), not the older file'"'"'s 0:0: Operation not permitted'
    # The older file's other names keep its bytes, as told.
    mkdir linked_older
    cp older.f05 linked_older/shared.f05
    ln linked_older/shared.f05 linked_older/first
    ln linked_older/shared.f05 linked_older/second
    "$xyz2f05" water.xyz linked_older/shared.f05 2> err
    [ "$(cat err)" = 'xyz2f05: linked_older/shared.f05: the new F05 has this name alone; the older one keeps its bytes under 2 other hard links' ] ||
        fail "an older F05 with hard links: said '$(cat err)'"
    cmp -s direct.f05 linked_older/shared.f05 && cmp -s older.f05 linked_older/first &&
        cmp -s older.f05 linked_older/second || fail "an older F05 with hard links: not as told"
fi

# --help and --version as crd2f01 has them.
"$xyz2f05" --help | grep -q '^  -V, --version  show the version and exit$' || fail "no --version in --help"
[ "$("$xyz2f05" -V | head -n 1)" = "xyz2f05 (crd2f01) $("$crd2f01" --version | head -n 1 | cut -d' ' -f2)" ] ||
    fail "--version is $("$xyz2f05" -V | head -n 1)"
echo "xyz2f05 converts, refuses and warns as it should ($cases hostile inputs)"
