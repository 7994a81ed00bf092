#!/usr/bin/python3
"""Writes the F05 files of examples/ from geometries that Debian's
python3-ase package ships (run once; the results are committed).

Coordinates are converted from angstrom to bohr with the CODATA 2018 bohr
radius and written in the D-exponent layout: 0.dddddddddd, the letter D and
a signed two-digit exponent, right-justified in 20 columns, then NEQ in 5.
"""
import os
import sys

from ase.build import molecule, nanotube

BOHR_IN_ANGSTROM = 0.529177210903


def d_field(v):
    if v == 0.0:
        return "0.0000000000D+00".rjust(20)
    mantissa, exponent = f"{abs(v):.9E}".split("E")
    digits = mantissa.replace(".", "")
    e = int(exponent) + 1
    text = ("-" if v < 0 else "") + "0." + digits + "D" + ("-" if e < 0 else "+") + f"{abs(e):02d}"
    return text.rjust(20)


def f05(title, atoms):
    lines = [f" {title}", f" {len(atoms)} atoms, coordinates in bohr", " generated from python3-ase", " "]
    numbers = list(atoms.numbers)
    for i in range(0, len(numbers), 8):
        lines.append("".join(f"     {z:3d}  " for z in numbers[i:i + 8]).rstrip())
    lines.append(" cartesian coordinates (bohr)                                       neq")
    for k, position in enumerate(atoms.positions, start=1):
        lines.append("".join(d_field(c / BOHR_IN_ANGSTROM) for c in position) + f"{k:5d}")
    lines.append(d_field(0.0) * 3 + f"{0:5d}")
    return "\n".join(lines) + "\n"


def main(out):
    examples = {
        "water": ("water H2O", molecule("H2O")),
        "benzene": ("benzene C6H6", molecule("C6H6")),
        "fullerene": ("fullerene C60", molecule("C60")),
        "nanotube": ("carbon nanotube (6,0), 5 cells", nanotube(6, 0, length=5)),
    }
    for name, (title, atoms) in examples.items():
        os.makedirs(os.path.join(out, name), exist_ok=True)
        with open(os.path.join(out, name, "F05"), "w", newline="\n") as f:
            f.write(f05(title, atoms))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
