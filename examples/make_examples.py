#!/usr/bin/python3
"""Writes the F05 files of examples/ from geometries that Debian's
python3-ase package ships, through the project's own F05 writer (xyz2f05),
so that crd2f01 gives each geometry back at five decimals; then each
example's expected.F01.F05 with crd2f01 itself.

    examples/make_examples.py [BUILD_DIR]     (default build/release)

Run once; the results are committed.
"""
import os
import subprocess
import sys

from ase.build import molecule, nanotube

HERE = os.path.dirname(os.path.abspath(__file__))


def xyz(title, atoms):
    lines = [str(len(atoms)), title]
    for symbol, (x, y, z) in zip(atoms.get_chemical_symbols(), atoms.positions):
        lines.append(f"{symbol} {x!r} {y!r} {z!r}")
    return "\n".join(lines) + "\n"


def main(build):
    xyz2f05 = os.path.join(build, "interchange", "xyz2f05")
    crd2f01 = os.path.join(build, "conversion", "crd2f01")
    examples = {
        "water": ("water H2O", molecule("H2O")),
        "benzene": ("benzene C6H6", molecule("C6H6")),
        "fullerene": ("fullerene C60", molecule("C60")),
        "nanotube": ("carbon nanotube (6,0), 5 cells", nanotube(6, 0, length=5)),
    }
    for name, (title, atoms) in examples.items():
        folder = os.path.join(HERE, name)
        os.makedirs(folder, exist_ok=True)
        subprocess.run([xyz2f05, "-", "F05"], input=xyz(title, atoms), text=True, check=True, cwd=folder)
        subprocess.run([crd2f01, "F05", "expected.F01.F05"], check=True, cwd=folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release")))
