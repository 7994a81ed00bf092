#!/usr/bin/env bash
# Holds programs on the C interface (tests/library/convert.c, and its
# Fortran twin) to crd2f01 itself: each converts the examples and F05s that
# stop the run, giving crd2f01's result bytes, console, standard-error
# lines and exit status; and each writes, converts and reads back a
# molecule and refuses a bad one in the programs' words.
#   compare_programs.sh CRD2F01 SOURCE_DIR PROGRAM...
set -euo pipefail
absolute() { realpath "$(command -v "$1")"; }
crd2f01=$(absolute "$1")
source="$2"
shift 2
names=("$@")
programs=()
for program in "$@"; do
    programs+=("$(absolute "$program")")
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/cases"
for example in water benzene fullerene nanotube; do
    cp "$source/examples/$example/F05" "$work/cases/$example"
done
: > "$work/cases/empty"
head -n 5 "$source/examples/water/F05" > "$work/cases/no coordinates"
sed 's/0.1442312738D+01/0.14423O2738D+01/' "$source/examples/water/F05" > "$work/cases/a letter in a coordinate"
sed '5s/8/x/' "$source/examples/water/F05" > "$work/cases/a letter in an atomic number"

expected_molecules="version $("$crd2f01" --version | sed -n '1s/^crd2f01 //p')
F05 of 387 bytes, error none
F05 of 3 atoms, the last 1 at z -0.47705
status 0, console of 0 bytes, table of 486 bytes
8 1  0.00000  0.00000  0.11926
1 2  0.00000  0.76324 -0.47705
1 3  0.00000 -0.76324 -0.47705
refused: atom 2: atomic number 1000 does not fit its 3 columns (-99 to 999) (0 bytes)
refused: F01.F05:1: not an F01.F05 table: its first line is not the table header (0 atoms)"

for k in "${!programs[@]}"; do
    program=${programs[k]}
    name=${names[k]}
    for case in "$work"/cases/*; do
        rm -rf "$work/program" "$work/library"
        mkdir "$work/program" "$work/library"
        cp "$case" "$work/program/F05"
        cp "$case" "$work/library/F05"
        status=0
        (cd "$work/program" && "$crd2f01" > stdout 2> stderr) || status=$?
        library_status=0
        (cd "$work/library" && "$program" F05 F01.F05 > stdout 2> stderr) || library_status=$?
        for file in F01.F05 stdout stderr; do
            cmp "$work/program/$file" "$work/library/$file" ||
                { echo "$name on '$(basename "$case")': $file differs"; exit 1; }
        done
        [ "$status" = "$library_status" ] ||
            { echo "$name on '$(basename "$case")': status $library_status, not $status"; exit 1; }
    done
    molecules=$("$program")
    [ "$molecules" = "$expected_molecules" ] ||
        { echo "$name printed:"; echo "$molecules"; exit 1; }
    echo "$name converts as crd2f01 does and refuses in its words"
done
