#!/usr/bin/env bash
# xyz2f05, the Open Babel plugin and crd2f01.ase fit a title and tell what
# an F05 leaves out through the writer's one list: for the same title and
# the same data each writes the same first header record and gives the same
# warning words. One case a row, each companion given the data in its own
# kind of input: an XYZ for xyz2f05, the same XYZ (or a CIF, for a cell,
# which Open Babel's XYZ does not read) for the plugin, and ase.Atoms whose
# first header record is the blank and the title that the others write.
#   companions_left_out_test.sh XYZ2F05 PLUGIN OPENBABEL_PLUGINS PYTHON
# with PYTHONPATH giving the build's package (and, in a sanitizer build,
# CRD2F01_PYTHON_PRELOAD the runtime Python must load first).
set -euo pipefail
xyz2f05="$1"
python="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/openbabel_plugin_folder.sh"
use_build_plugin "$2" "$3" "$work/plugins"
cd "$work"
fail() {
    echo "$1"
    exit 1
}

cif() { # TITLE: a CIF of one carbon atom in a cubic cell of 10 angstrom
    printf 'data_%s\n' "$1"
    printf '_cell_length_%s 10\n' a b c
    printf '_cell_angle_%s 90\n' alpha beta gamma
    printf 'loop_\n_atom_site_label\n_atom_site_type_symbol\n'
    printf '_atom_site_fract_%s\n' x y z
    printf 'C1 C 0 0 0\n'
}

# One case: its name, the title, whether the molecule has a unit cell, and
# the warning every companion must give ("" for none).
case_of() {
    local name=$1 title=$2 cell=$3 expected=$4
    mkdir "$name"
    (
        cd "$name"
        if [ "$cell" = cell ]; then
            printf '1\nLattice="10 0 0 0 10 0 0 0 10" pbc="T T T" %s\nC 0 0 0\n' "$title" > in.xyz
            cif "$title" > in.cif
            plugin_input=in.cif
        else
            printf '1\n%s\nC 0 0 0\n' "$title" > in.xyz
            plugin_input=in.xyz
        fi
        "$xyz2f05" in.xyz xyz2f05.f05 2> xyz2f05.err
        obabel "$plugin_input" -of05 -O plugin.f05 2> plugin.err
        # In a sanitizer build Python loads the runtime first, as the
        # package's own tests do.
        LD_PRELOAD="${CRD2F01_PYTHON_PRELOAD:-}" ASAN_OPTIONS=detect_leaks=0 TITLE="$title" CELL="$cell" \
            "$python" - 2> ase.err <<'PYTHON'
import os
import warnings

import ase
import crd2f01.ase

atoms = ase.Atoms("C", positions=[[0, 0, 0]])
if os.environ["CELL"] == "cell":
    atoms.set_cell([10, 10, 10])
    atoms.pbc = True
with warnings.catch_warnings(record=True) as told:
    warnings.simplefilter("always")
    crd2f01.ase.write("ase.f05", atoms, header=[" " + os.environ["TITLE"]])
with open("ase.said", "w", encoding="utf-8") as said:
    said.write("".join(str(w.message) + "\n" for w in told))
PYTHON
        sed -n 's/^xyz2f05: in\.xyz:2: //p' xyz2f05.err > xyz2f05.said
        sed -n 's/^  \(what an F05 cannot hold\)/\1/p' plugin.err > plugin.said
    )
    local companion said
    for companion in xyz2f05 plugin ase; do
        said=$(cat "$name/$companion.said")
        [ "$said" = "$expected" ] || fail "$name: $companion said '$said', not '$expected'"
        cmp -s <(head -n 1 "$name/xyz2f05.f05") <(head -n 1 "$name/$companion.f05") ||
            fail "$name: $companion's first header record differs from xyz2f05's"
    done
    [ "$(wc -l < "$name/xyz2f05.err")" -eq "$([ -n "$expected" ] && echo 1 || echo 0)" ] ||
        fail "$name: xyz2f05 said more: $(cat "$name/xyz2f05.err")"
}

long=$(printf 'x%.0s' $(seq 1100))
accents=$(printf '\303\251%.0s' $(seq 600)) # 1200 bytes: the cut falls inside a character
marker=$(printf 'title 0.1234567D+00    0.1234567890D+00    0.1234567890D+00    1')
case_of plain water '' ''
case_of long "$long" '' "what an F05 cannot hold is left out: the title's part past one record"
case_of accents "$accents" '' "what an F05 cannot hold is left out: the title's part past one record"
case_of marker "$marker" '' \
    'what an F05 cannot hold is left out: the title, which crd2f01 would take for the marker record'
case_of cell water cell 'what an F05 cannot hold is left out: the unit cell'
case_of long_cell "$long" cell \
    "what an F05 cannot hold is left out: the title's part past one record, the unit cell"

# The fitted records themselves: one record's bytes, cut before the split
# character, and the marker-like title left out as a blank record.
[ "$(head -n 1 long/xyz2f05.f05 | wc -c)" -eq 1025 ] || fail "the long title is not cut to one record"
[ "$(head -n 1 accents/xyz2f05.f05 | wc -c)" -eq 1024 ] || fail "the cut splits a character"
[ "$(head -n 1 marker/xyz2f05.f05)" = " " ] || fail "the marker-like title is not left out"
echo "xyz2f05, the plugin and crd2f01.ase fit titles and tell what they leave out alike"
