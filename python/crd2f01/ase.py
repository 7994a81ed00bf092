"""F05 and F01.F05 as ase.Atoms.

    from crd2f01.ase import read, write
    atoms = read("F05")          # or "F01.F05": told apart by their content
    write("F05", atoms)

An F05 is read as crd2f01 converts it, each position the value of the text
crd2f01 writes for it; NEQ comes in atoms.arrays["neq"] and the title in
atoms.info["comment"], and write() keeps both. It needs numpy and ASE,
which crd2f01 itself does not. ASE 3.23 and later also find the formats
"f05" and "f01" themselves (ase.io.read("F05", format="f05")), through the
ase.ioformats entry points F05_FORMAT and F01_FORMAT below.
"""

import io
import os
import warnings

from . import convert, is_table, read_f05 as _read_f05, read_table as _read_table, write_f05 as _write_f05
from ._crd2f01 import _LeftOut, _Omitted, _fit_title, _no_element, _title_of

try:
    from ase.utils.plugins import ExternalIOFormat
except ImportError:  # ASE before 3.23 has no external formats: the same fields
    from collections import namedtuple

    ExternalIOFormat = namedtuple(
        "ExternalIOFormat", ["desc", "code", "module", "glob", "ext", "magic", "magic_regex"],
        defaults=[None, None, None, None, None])

F05_FORMAT = ExternalIOFormat(desc="crd2f01's F05 coordinates (bohr)", code="1B", module="crd2f01.ase",
                              glob="F05", ext="f05")
F01_FORMAT = ExternalIOFormat(desc="crd2f01's F01.F05 table (angstrom)", code="1B", module="crd2f01.ase",
                              glob="F01.F05", ext="f01", magic=b"| Z ||NEQ||*")


def _needed():
    """numpy and ASE are there, or an ImportError of the same type says what
    crd2f01.ase needs and how to get it (this module imports without them,
    so that ASE's entry points and crd2f01 itself load)."""
    try:
        import numpy  # noqa: F401
        import ase  # noqa: F401
    except ImportError as missing:
        kind = ModuleNotFoundError if isinstance(missing, ModuleNotFoundError) else ImportError
        raise kind(f"crd2f01.ase needs numpy and ASE ({missing}); crd2f01's other functions need neither. "
                   "Install both where this Python gets its packages (pip install numpy ase, where an index "
                   "is reachable); without an index, Debian's python3-ase gives them to /usr/bin/python3 and "
                   "to a venv of it made with python3 -m venv --system-site-packages",
                   name=missing.name, path=missing.path) from missing


def _is_path(file):
    return isinstance(file, (str, bytes, os.PathLike))


def _contents(file):
    if _is_path(file):
        with open(file, "rb") as f:
            return f.read()
    data = file.read()
    if isinstance(data, str):  # its line ends already changed: another molecule
        raise TypeError("a file opened as text has lost bytes an F05 is read by: open it with open(name, \"rb\")")
    return data


def _elements_only(numbers):
    """What ASE cannot hold as an element is refused, never taken for
    another (an index from the end of its tables) or a broken Atoms."""
    for number in numbers:
        why = _no_element(int(number))
        if why:
            raise ValueError(why)


def _atoms(numbers, positions, neq):
    import numpy
    from ase import Atoms

    _elements_only(numbers)
    atoms = Atoms(numbers=numbers, positions=positions)
    atoms.set_array("neq", numpy.array(neq, dtype=int))
    return atoms


def _f05_atoms(data, name):
    """The atoms of an F05, its title in info["comment"] (bytes when it is
    not UTF-8, as a header of bytes is written back)."""
    atoms = _atoms(*_read_f05(data, name=name))
    atoms.info["comment"] = _title_of(data)
    return atoms


def read(file):
    """The atoms of an F05 or an F01.F05 table (a name or a binary file);
    an F05's title, its first record, in atoms.info["comment"]. A name is
    what the error for a file that is no F05 names."""
    _needed()
    data = _contents(file)
    name = os.fsencode(file) if _is_path(file) else None
    if not is_table(data):
        return _f05_atoms(data, name)
    try:
        return _atoms(*_read_table(data))
    except ValueError as not_table:
        # No table is an F05, but an F05 may have the table's header as its
        # title: crd2f01 converts it.
        try:
            return _f05_atoms(data, name)
        except ValueError:
            raise not_table from None


# What an ase.Atoms may hold beside its numbers, positions and NEQ, as the
# writer's list names it.
_ARRAYS_DROPPED = {"initial_charges": _Omitted.charges, "initial_magmoms": _Omitted.magnetic_moments,
                   "momenta": _Omitted.momenta, "tags": _Omitted.tags, "masses": _Omitted.masses}


def _dropped(atoms, left_out, title_key=None):
    import numpy
    from ase.data import atomic_masses

    if atoms.cell.rank > 0 or atoms.pbc.any():
        left_out.add(_Omitted.unit_cell)
    for name, values in atoms.arrays.items():
        if name in ("numbers", "positions", "neq"):
            continue
        # The elements' own masses come back as they were; any other array
        # is lost, zeros too (they may be values, as charges are).
        if name != "masses" or not numpy.allclose(values, atomic_masses[atoms.numbers]):
            if name in _ARRAYS_DROPPED:
                left_out.add(_ARRAYS_DROPPED[name])
            else:
                left_out.add(_Omitted.per_atom_values, str(name))
    if atoms.constraints:
        left_out.add(_Omitted.constraints)
    for key in atoms.info:
        if key != title_key:
            left_out.add(_Omitted.info, str(key))
    if atoms.calc is not None:
        results = getattr(atoms.calc, "results", None)
        for result in results or ():
            left_out.add(_Omitted.calculator_results, str(result))
        if not results:
            left_out.add(_Omitted.calculator)


def _fitted(header, left_out):
    """The header with its title, the first record, fitted into an F05's
    record as xyz2f05 and the Open Babel format fit theirs: a part past the
    record, or a title crd2f01 would take for the marker record, is left
    out and told, never refused. The other records are written as given
    (write_f05 refuses one that does not fit)."""
    if isinstance(header, (str, bytes, bytearray, memoryview)):
        return _fit_title(header, left_out)
    if isinstance(header, (set, frozenset, dict)):
        return header  # in no order of its own: write_f05 refuses it in its words
    try:
        records = list(header)
    except TypeError:
        return header  # no records at all: likewise
    if records:
        records[0] = _fit_title(records[0], left_out)
    return records


def _one_structure(atoms):
    """An ase.Atoms, or a TypeError that says what is wanted (an F05 holds
    one molecule: a list of them is refused, not cut to its first)."""
    from ase import Atoms

    if isinstance(atoms, Atoms):
        return
    given = type(atoms).__name__
    if isinstance(atoms, (list, tuple)) and atoms and all(isinstance(a, Atoms) for a in atoms):
        raise TypeError(f"atoms: an ase.Atoms is needed, not a {given} of {len(atoms)}: an F05 holds one "
                        "molecule, so write each to an F05 of its own")
    raise TypeError(f"atoms: an ase.Atoms is needed, not {given}")


def _f05_of(atoms, header, crlf, titled=True):
    """The F05 bytes of the atoms, and what an F05 cannot hold, which is
    left out. Without a header, the title is a str (or bytes) in
    info["comment"] when `titled`, else the chemical formula."""
    _one_structure(atoms)
    _elements_only(atoms.numbers)
    neq = atoms.arrays.get("neq")
    left_out = _LeftOut()
    comment = atoms.info.get("comment")
    title_key = "comment" if header is None and titled and isinstance(comment, (str, bytes)) else None
    if header is None:
        header = [comment if title_key else atoms.get_chemical_formula()]
    header = _fitted(header, left_out)
    f05 = _write_f05(atoms.numbers, atoms.positions, neq=None if neq is None else list(neq), header=header,
                     crlf=crlf)
    _dropped(atoms, left_out, title_key)
    return f05, left_out


def _tell_dropped(left_out):
    """One warning, in the words xyz2f05 and the Open Babel format give,
    once the file is written (a refused write leaves nothing out)."""
    warning = left_out.warning()
    if warning:
        warnings.warn(warning, stacklevel=3)


def _put(file, data):
    if _is_path(file):
        with open(file, "wb") as f:
            f.write(data)
    elif isinstance(file, io.TextIOBase):
        # A header given as bytes may hold what is no text: refused before
        # anything is written, with what to do instead.
        try:
            text = data.decode()
        except UnicodeDecodeError as not_text:
            raise ValueError(f"the F05 holds bytes that are not UTF-8 (byte {not_text.start + 1}), which a text "
                             "stream cannot take: write it to a binary file, open(name, \"wb\")") from None
        file.write(text)
    else:
        file.write(data)


def write(file, atoms, *, header=None, crlf=False):
    """Writes the atoms as an F05 (a name or a binary file); header: up to
    four records, when not given the title alone: atoms.info["comment"]
    (a str, or bytes as read() gives a title that is not UTF-8), else the
    chemical formula. The title is fitted as xyz2f05 fits its title (cut to
    one record, or left out when crd2f01 would take it for the marker
    record), with the warning that tells what else is left out. Into a text
    stream only what is text: a header of bytes that are not UTF-8 is
    refused."""
    _needed()
    f05, dropped = _f05_of(atoms, header, crlf)
    _put(file, f05)
    _tell_dropped(dropped)


# The functions ASE's format "f05" and "f01" call, on binary files.
def read_f05(fileobj):
    return read(fileobj)


def write_f05(fileobj, atoms):
    write(fileobj, atoms)


def read_f01(fileobj):
    return read(fileobj)


def write_f01(fileobj, atoms):
    """The F01.F05 table crd2f01 makes of the atoms' F05, which holds no
    title: info["comment"] is left out as the rest of the info is."""
    _needed()
    f05, dropped = _f05_of(atoms, None, False, titled=False)
    _put(fileobj, convert(f05).result)
    _tell_dropped(dropped)
