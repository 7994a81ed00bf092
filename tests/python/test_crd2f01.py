"""The Python package crd2f01 on the examples: convert(), the molecules'
writing and reading, refusals, and crd2f01.ase with ASE."""

import importlib.metadata
import io
import os
import random
import sys
import weakref
from pathlib import Path

import pytest

import crd2f01
import crd2f01.ase

EXAMPLES = Path(os.environ["CRD2F01_EXAMPLES"])
NAMES = ["water", "benzene", "fullerene", "nanotube"]


@pytest.mark.parametrize("name", NAMES)
def test_convert_gives_the_examples_results(name):
    run = crd2f01.convert((EXAMPLES / name / "F05").read_bytes())
    assert run.result == (EXAMPLES / name / "expected.F01.F05").read_bytes()
    assert (run.console, run.diagnostics, run.status) == (b"", "", 0)


def test_convert_tells_a_stop_as_the_program_does():
    run = crd2f01.convert(b"h1\nh2\nh3\n")
    assert run.result == b""
    assert run.console == b"*** Data Not Found ***\r\n*** Read Error ***\r\n*** Data Not Found ***\r\n"
    assert run.diagnostics == (
        "crd2f01: F05: no marker record among the 3 records searched"
        " (a marker record has D in columns 17, 37 and 57 and 1 in column 65)\n"
        'crd2f01: F05:3: columns 1-20: "h3" is not a number\n')
    assert run.status == 1


def test_a_conversion_is_read_only_and_freed_with_its_last_reference():
    runs = crd2f01.convert_many([(EXAMPLES / "water" / "F05").read_bytes(), b""], threads=2)
    assert [repr(run) for run in runs] == ["<crd2f01.Conversion status=0, 486 bytes of result>",
                                           "<crd2f01.Conversion status=1, 0 bytes of result>"]
    assert all(isinstance(run, crd2f01.Conversion) for run in runs)
    with pytest.raises(AttributeError):
        runs[0].status = 1
    with pytest.raises(TypeError):
        crd2f01.Conversion()
    # Each holds its type, and lets it go when freed, weakly referred to or not.
    # (Counted outside the asserts, whose rewriting holds what they name.)
    held = sys.getrefcount(crd2f01.Conversion)
    alone = crd2f01.convert(b"")
    gone = weakref.ref(alone)
    with_one_more = sys.getrefcount(crd2f01.Conversion)
    del alone, runs
    after = sys.getrefcount(crd2f01.Conversion)
    assert (with_one_more, gone(), after) == (held + 1, None, held - 2)


def molecule(count, seed):
    rng = random.Random(seed)
    numbers = [rng.randint(1, 118) for _ in range(count)]
    positions = [[rng.uniform(-50, 50) for _ in range(3)] for _ in range(count)]
    neq = [1] + [rng.randint(2, 9999) for _ in range(count - 1)]
    return numbers, positions, neq


@pytest.mark.parametrize("count,seed,crlf", [(1, 1, False), (60, 2, True), (999, 3, False)])
def test_written_converted_and_read_back_at_five_decimals(count, seed, crlf):
    numbers, positions, neq = molecule(count, seed)
    f05 = crd2f01.write_f05(numbers, positions, neq=neq, header=["a title", "", "", "by a test"], crlf=crlf)
    assert f05.startswith(b"a title\r\n" if crlf else b"a title\n")
    run = crd2f01.convert(f05)
    assert run.status == 0, run.console
    read_numbers, read_positions, read_neq = crd2f01.read_table(run.result)
    assert (read_numbers, read_neq) == (numbers, neq)
    for read, given in zip(read_positions, positions):
        assert [f"{v:.5f}" for v in read] == [f"{v:.5f}" for v in given]
    assert crd2f01.read_f05(f05) == (read_numbers, read_positions, read_neq)


def test_numpy_arrays_are_sequences_like_any_other():
    numpy = pytest.importorskip("numpy")
    numbers, positions, neq = molecule(8, 4)
    as_lists = crd2f01.write_f05(numbers, positions, neq=neq)
    assert crd2f01.write_f05(numpy.array(numbers), numpy.array(positions), neq=numpy.array(neq)) == as_lists
    assert crd2f01.write_f05(numbers, positions, crlf=numpy.bool_(True)) == crd2f01.write_f05(
        numbers, positions, crlf=True)
    # Without NEQ the atoms are numbered in their order.
    assert crd2f01.read_f05(crd2f01.write_f05(numbers, numpy.array(positions)))[2] == list(range(1, 9))


@pytest.mark.parametrize("call,words", [
    (lambda: crd2f01.write_f05([], []), "no atoms: an F05 needs at least one"),
    (lambda: crd2f01.write_f05([6] * 1000, [[0, 0, 0]] * 1000), "too many atoms: 1000"),
    (lambda: crd2f01.write_f05([1000], [[0, 0, 0]]), "atom 1: atomic number 1000 does not fit its 3 columns"),
    (lambda: crd2f01.write_f05([6, 2**40], [[0, 0, 0]] * 2),
     "atom 2: atomic number 1099511627776 does not fit its 3 columns"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=[-10**12]), "atom 1: NEQ -1000000000000 does not fit its 4"),
    (lambda: crd2f01.write_f05([2**31 - 1, 2**40], [[0, 0, 0]] * 2), "atom 1: atomic number 2147483647 does"),
    (lambda: crd2f01.write_f05([6], [[float("nan"), 0, 0]]), "atom 1: a coordinate outside"),
    (lambda: crd2f01.write_f05([6], [[1e5, 0, 0]]), "atom 1: a coordinate outside -999.99999 to 9999.99999"),
    (lambda: crd2f01.write_f05([6, 6], [[0, 0, 0]]), "the atoms' lists differ in length"),
    (lambda: crd2f01.write_f05([6], [[0, 0]]), "positions: atom 1 has 2 values, not x, y, z"),
    (lambda: crd2f01.write_f05([6], [0, 0, 0]), "positions: atom 1 has no sequence, not x, y, z"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=[0]), "atom 1: NEQ 0 would end the coordinate block"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], header=["a\nb"]), "header record 1 holds a line end"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], header=[""] * 5), "header: an F05 has 4 header records"),
    (lambda: crd2f01.read_f05(b"no marker\n"), "not an F05 that converts: *** Data Not Found ***"),
    (lambda: crd2f01.read_table(b"no table\n"), "F01.F05:1: not an F01.F05 table"),
    (lambda: crd2f01.read_f05(b"", name="a\0b"), "name: 'a\\x00b' holds a NUL byte, which no file's name does"),
])
def test_refusals_raise_value_error_in_the_programs_words(call, words):
    with pytest.raises(ValueError) as refused:
        call()
    assert str(refused.value).startswith(words)


# A value of the wrong kind is a TypeError that names it, never taken for
# another value: a float atomic number is not cut to an integer, a text
# coordinate not parsed, and a str is no F05 (read as text, a file has lost
# the bytes the conversion reads).
@pytest.mark.parametrize("call,words", [
    (lambda: crd2f01.write_f05([6.7], [[0, 0, 0]]), "numbers: 6.7 is not an integer"),
    (lambda: crd2f01.write_f05(["6"], [[0, 0, 0]]), "numbers: '6' is not an integer"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=[1.5]), "neq: 1.5 is not an integer"),
    (lambda: crd2f01.write_f05([6], [["1", 0, 0]]), "positions: atom 1: '1' is not a number"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], header=[5]), "header: record 1, 5, is not a str or bytes"),
    (lambda: crd2f01.convert("h1\nh2\n"), "f05: a bytes-like object is needed, not str"),
    (lambda: crd2f01.read_table(None), "data: a bytes-like object is needed, not NoneType"),
    # What has no items, or none in an order of its own, where a list of
    # them is wanted; a flag that is not one.
    (lambda: crd2f01.write_f05(None, [[0, 0, 0]]), "numbers: None is no sequence of integers, one an atom"),
    (lambda: crd2f01.write_f05(6, [[0, 0, 0]]), "numbers: 6 is no sequence of integers, one an atom"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=1), "neq: 1 is no sequence of integers, one an atom"),
    (lambda: crd2f01.write_f05([6], None), "positions: None is no sequence of rows of x, y, z, one an atom"),
    (lambda: crd2f01.write_f05([6], {(0, 0, 0)}),
     "positions: {(0, 0, 0)} is no sequence of rows of x, y, z, one an atom"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], header=5),
     "header: 5 is no str or bytes, nor a sequence of up to 4 of them"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], header={"a", "b"}), "header: {'"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], crlf="yes"), "crlf: 'yes' is not True or False"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], crlf=[1]), "crlf: [1] is not True or False"),
    (lambda: crd2f01.read_f05(b"", name=5), "name: 5 is not a file's name (a str, bytes or os.PathLike)"),
])
def test_values_of_the_wrong_kind_are_type_errors_that_name_them(call, words):
    with pytest.raises(TypeError) as refused:
        call()
    assert str(refused.value).startswith(words)


# crlf keeps the flags it always took: a number's truth, and None for false.
@pytest.mark.parametrize("flag, crlf", [(True, True), (False, False), (1, True), (0, False), (None, False)])
def test_crlf_takes_a_numbers_truth_as_it_always_did(flag, crlf):
    f05 = crd2f01.write_f05([6], [[0, 0, 0]], crlf=flag)
    assert (b"\r\n" in f05) == crlf
    assert f05.count(b"\n") > 0


def test_bytes_not_in_one_piece_are_a_buffer_error_that_names_the_argument():
    water = (EXAMPLES / "water" / "F05").read_bytes()
    for call, what in [(crd2f01.convert, "f05"), (crd2f01.read_f05, "data"), (crd2f01.is_table, "data"),
                       (lambda data: crd2f01.convert_many([water, data]), "sources: each")]:
        with pytest.raises(BufferError) as refused:
            call(memoryview(water)[::2])
        assert str(refused.value) == (what + ": bytes in one piece are needed, not a memoryview whose bytes are"
                                      " not contiguous (bytes() of it makes one)")
        assert isinstance(refused.value.__cause__, BufferError)  # Python's own, kept


XYZ = b"3\nwater\nO 0 0 0.119\nH 0 0.763 -0.477\nH 0 -0.763 -0.477\n"
PDB = b"HETATM    1  O   HOH     1       0.000   0.000   0.119  1.00  0.00           O\n"
LOOKS_XYZ = "this looks like an XYZ file, not an F05; "


def hint_of(said):
    """The line that tells what the bytes look like, of a conversion's
    diagnostics or a refusal's words."""
    lines = [line for line in said.splitlines() if ": this looks like " in line]
    assert len(lines) == 1, said
    return lines[0]


def told(call):
    try:
        return call().diagnostics
    except ValueError as refused:
        return str(refused)


# Bytes in memory are held by no file: the hint names the tool, never a
# command on a file F05 the caller does not have. With a name, the file's.
@pytest.mark.parametrize("call,hint", [
    (lambda: crd2f01.convert(XYZ), "crd2f01: F05: " + LOOKS_XYZ + "xyz2f05 makes an F05 of it"),
    (lambda: crd2f01.convert_many([XYZ])[0], "crd2f01: F05: " + LOOKS_XYZ + "xyz2f05 makes an F05 of it"),
    (lambda: crd2f01.read_f05(XYZ), "crd2f01: F05: " + LOOKS_XYZ + "xyz2f05 makes an F05 of it"),
    (lambda: crd2f01.read_f05(PDB),
     "crd2f01: F05: this looks like a PDB file, not an F05; obabel makes an F05 of it (-ipdb -of05)"),
    (lambda: crd2f01.read_f05(XYZ, name=""), "crd2f01: F05: " + LOOKS_XYZ + "xyz2f05 makes an F05 of it"),
    (lambda: crd2f01.read_f05(XYZ, name="water.xyz"),
     "crd2f01: water.xyz: " + LOOKS_XYZ + "make an F05 of it with: xyz2f05 water.xyz water.f05"),
    (lambda: crd2f01.read_f05(PDB, name=Path("dir/x.pdb")),
     "crd2f01: dir/x.pdb: this looks like a PDB file, not an F05; make an F05 of it with: obabel dir/x.pdb"
     " -O dir/x.f05"),
    (lambda: crd2f01.read_f05(XYZ, name=b"\xff.xyz"),
     "crd2f01: \\xff.xyz: " + LOOKS_XYZ + "make an F05 of it with: xyz2f05 $'\\xff.xyz' $'\\xff.f05'"),
])
def test_the_hint_names_a_file_only_where_the_caller_named_one(call, hint):
    assert hint_of(told(call)) == hint


def test_without_numpy_crd2f01_ase_says_what_it_needs(monkeypatch):
    import sys

    water = EXAMPLES / "water" / "F05"
    for absent in ("numpy", "ase"):
        with monkeypatch.context() as patched:
            patched.setitem(sys.modules, absent, None)  # an import of it then fails, as where it is missing
            for call in (lambda: crd2f01.ase.read(water), lambda: crd2f01.ase.write(io.BytesIO(), None),
                         lambda: crd2f01.ase.write_f01(io.BytesIO(), None)):
                with pytest.raises(ModuleNotFoundError) as missing:
                    call()
                said = str(missing.value)
                assert said.startswith("crd2f01.ase needs numpy and ASE ("), said
                assert "python3-ase" in said and "python3 -m venv --system-site-packages" in said
                assert isinstance(missing.value.__cause__, ModuleNotFoundError)
                assert missing.value.name == absent


def test_empty_bytes_are_an_empty_file_to_every_function():
    for empty in (b"", bytearray(), memoryview(b"")):
        run = crd2f01.convert(empty)
        assert (run.result, run.console, run.status) == (b"", b"*** Data Not Found ***\r\n" * 2, 1)
        with pytest.raises(ValueError, match=r"F05: empty \(no record, so no marker record\)"):
            crd2f01.read_f05(empty)
        with pytest.raises(ValueError, match=r"^F01.F05: empty: no F01.F05 table$"):
            crd2f01.read_table(empty)
        assert crd2f01.is_table(empty) is False


def test_any_bytes_like_source_converts_as_its_bytes():
    water = (EXAMPLES / "water" / "F05").read_bytes()
    expected = (EXAMPLES / "water" / "expected.F01.F05").read_bytes()
    for data in (bytearray(water), memoryview(water)):
        assert crd2f01.convert(data).result == expected
    assert crd2f01.write_f05([6], [[0, 0, 0]], header=b"\xff title").startswith(b"\xff title\n")


def test_a_source_is_given_back_after_its_call():
    # Held during the call, released after it: a bytearray can grow again.
    water = bytearray((EXAMPLES / "water" / "F05").read_bytes())
    crd2f01.convert(water)
    crd2f01.convert_many([water, memoryview(water)[:40]])
    water += b"\n"
    assert crd2f01.convert(water).status == 0


@pytest.mark.parametrize("threads", [None, 1, 3, 64])
def test_convert_many_gives_each_source_its_conversion_in_order(threads):
    sources = [(EXAMPLES / name / "F05").read_bytes() for name in NAMES] + [b"h1\nh2\nh3\n", b""]
    sources = [kind(data) for data in sources * 5 for kind in (bytes, bytearray, memoryview)]
    runs = crd2f01.convert_many(iter(sources), threads=threads)
    assert len(runs) == len(sources)
    for run, source in zip(runs, sources):
        alone = crd2f01.convert(source)
        assert (run.result, run.console, run.diagnostics, run.status) == (
            alone.result, alone.console, alone.diagnostics, alone.status)
    assert runs[0].result == (EXAMPLES / "water" / "expected.F01.F05").read_bytes()
    assert crd2f01.convert_many([], threads=threads) == []


def test_convert_many_refuses_what_it_cannot_convert():
    water = (EXAMPLES / "water" / "F05").read_bytes()
    with pytest.raises(TypeError, match="^sources: each: a bytes-like object is needed, not str"):
        crd2f01.convert_many([water, "h1\n"])
    for threads in (0, -1, -10**30):
        with pytest.raises(ValueError, match="^threads: at least 1"):
            crd2f01.convert_many([water], threads=threads)
    for threads in ("4", 2.5, True):
        with pytest.raises(TypeError, match="^threads: .* is not an integer"):
            crd2f01.convert_many([water], threads=threads)
    assert crd2f01.convert_many([water], threads=10**30)[0].status == 0


ase = pytest.importorskip("ase")


numpy = pytest.importorskip("numpy")


def f05_of(numbers):
    return crd2f01.write_f05(numbers, [[0, 0, i] for i in range(len(numbers))])


def text_stream_of(f05_header):
    stream = io.StringIO()
    crd2f01.ase.write(stream, ase.Atoms("H", positions=[[0, 0, 0]]), header=[f05_header])
    return stream


# What Python or ASE cannot hold exactly is refused, never taken as another
# value: a boolean or complex number of numpy's as Python's own, an integer
# or coordinate beyond a field as a ValueError naming the range, a list of
# another length or shape, an atomic number that is no element in the Open
# Babel format's words. The type is the one given, not a subclass.
@pytest.mark.parametrize("call,error,words", [
    (lambda: crd2f01.write_f05(numpy.array([True, False]), [[0, 0, 0]] * 2), TypeError,
     "numbers: True is not an integer"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=numpy.array([True])), TypeError, "neq: True is not an integer"),
    (lambda: crd2f01.write_f05(numpy.array([[6]]), [[0, 0, 0]]), TypeError, "numbers: array([6]) is not an integer"),
    (lambda: crd2f01.write_f05([numpy.timedelta64(6)], [[0, 0, 0]]), TypeError,
     "numbers: numpy.timedelta64(6) is not an integer"),
    (lambda: crd2f01.write_f05(b"811", [[0, 0, 0]] * 3), TypeError,
     "numbers: b'811' is no sequence of integers, one an atom"),
    (lambda: crd2f01.write_f05({8}, [[0, 0, 0]]), TypeError,
     "numbers: {8} is no sequence of integers, one an atom"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq={1: 1}), TypeError,
     "neq: {1: 1} is no sequence of integers, one an atom"),
    (lambda: crd2f01.convert_many([b""], threads=numpy.bool_(True)), TypeError, "threads: True is not an integer"),
    (lambda: crd2f01.write_f05([6], [[True, False, 0]]), TypeError, "positions: atom 1: True is not a number"),
    (lambda: crd2f01.write_f05([6], numpy.array([[True, False, False]])), TypeError,
     "positions: atom 1: True is not a number"),
    (lambda: crd2f01.write_f05([6], numpy.array([[1 + 2j, 0, 0]])), TypeError,
     "positions: atom 1: (1+2j) is not a number"),
    (lambda: crd2f01.write_f05([6], [[0, 1j, 0]]), TypeError, "positions: atom 1: 1j is not a number"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=[]), ValueError,
     "the atoms' lists differ in length: 1 atomic numbers, 1 positions, 0 NEQ"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=[1, 2]), ValueError,
     "the atoms' lists differ in length: 1 atomic numbers, 1 positions, 2 NEQ"),
    (lambda: crd2f01.write_f05([6], numpy.zeros((1, 3, 1))), ValueError,
     "positions: atom 1: x is a sequence of 1 values, not a number: positions are n rows of x, y, z"),
    (lambda: crd2f01.write_f05([6], numpy.zeros((1, 4))), ValueError, "positions: atom 1 has 4 values, not x, y, z"),
    (lambda: crd2f01.write_f05([6], [[0, -10**400, 0]]), ValueError,
     "atom 1: a coordinate outside -999.99999 to 9999.99999 angstrom"),
    (lambda: crd2f01.write_f05([10**400], [[0, 0, 0]]), ValueError,
     f"atom 1: atomic number {10**400} does not fit its 3 columns (-99 to 999)"),
    (lambda: crd2f01.write_f05([-10**5000], [[0, 0, 0]]), ValueError,
     "atom 1: atomic number (an integer of 16610 bits) does not fit its 3 columns (-99 to 999)"),
    (lambda: crd2f01.write_f05([-100], [[0, 0, 0]]), ValueError,
     "atom 1: atomic number -100 does not fit its 3 columns (-99 to 999)"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=[10**400]), ValueError,
     f"atom 1: NEQ {10**400} does not fit its 4 columns"),
    # The widest integers the writer takes, and the first it does not.
    (lambda: crd2f01.write_f05([2**63 - 1], [[0, 0, 0]]), ValueError,
     "atom 1: atomic number 9223372036854775807 does not fit its 3 columns (-99 to 999)"),
    (lambda: crd2f01.write_f05([6, 2**63], [[0, 0, 0]] * 2), ValueError,
     "atom 2: atomic number 9223372036854775808 does not fit its 3 columns (-99 to 999)"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=[-2**63]), ValueError,
     "atom 1: NEQ -9223372036854775808 does not fit its 4 columns (-999 to 9999)"),
    (lambda: crd2f01.write_f05([6], [[0, 0, 0]], neq=[-2**63 - 1]), ValueError,
     "atom 1: NEQ -9223372036854775809 does not fit its 4 columns (-999 to 9999)"),
    (lambda: crd2f01.ase.read(io.BytesIO(f05_of([1, -8, 1]))), ValueError, "atomic number -8 is no element"),
    (lambda: crd2f01.ase.read(io.BytesIO(f05_of([-99]))), ValueError, "atomic number -99 is no element"),
    (lambda: crd2f01.ase.read(io.BytesIO(f05_of([119]))), ValueError, "atomic number 119 is no element"),
    (lambda: crd2f01.ase.read(io.BytesIO(crd2f01.convert(f05_of([200])).result)), ValueError,
     "atomic number 200 is no element"),
    (lambda: crd2f01.ase.write(io.BytesIO(), ase.Atoms(numbers=[1, 1000], positions=[[0, 0, 0]] * 2)),
     ValueError, "atomic number 1000 is no element"),
    (lambda: crd2f01.ase.write(io.BytesIO(), ase.Atoms(numbers=[-8], positions=[[0, 0, 0]])), ValueError,
     "atomic number -8 is no element"),
    (lambda: crd2f01.ase.write(io.BytesIO(), ase.Atoms(numbers=[2**31 + 6], positions=[[0, 0, 0]])),
     ValueError, "atomic number 2147483654 is no element"),
    (lambda: text_stream_of(b"\xff title"), ValueError,
     "the F05 holds bytes that are not UTF-8 (byte 1), which a text stream cannot take"),
    # An F05 holds one molecule: a list of them is no Atoms, nor cut to its first.
    (lambda: crd2f01.ase.write(io.BytesIO(), [ase.Atoms("H")] * 2), TypeError,
     "atoms: an ase.Atoms is needed, not a list of 2: an F05 holds one molecule, so write each to an F05 of"
     " its own"),
    (lambda: crd2f01.ase.write_f01(io.BytesIO(), (ase.Atoms("H"),)), TypeError,
     "atoms: an ase.Atoms is needed, not a tuple of 1: an F05 holds one molecule"),
    (lambda: crd2f01.ase.write(io.BytesIO(), None), TypeError, "atoms: an ase.Atoms is needed, not NoneType"),
    (lambda: crd2f01.ase.write(io.BytesIO(), ase.Atoms("H"), header=5), TypeError,
     "header: 5 is no str or bytes, nor a sequence of up to 4 of them"),
    (lambda: crd2f01.ase.write(io.BytesIO(), ase.Atoms("H"), crlf="yes"), TypeError,
     "crlf: 'yes' is not True or False"),
])
def test_values_python_or_ase_cannot_hold_are_refused(call, error, words):
    with pytest.raises(Exception) as refused:
        call()
    assert type(refused.value) is error, refused.value
    assert str(refused.value).startswith(words)


# A name the caller gave is the file the hint's command names, quoted for
# the shell; a binary file is bytes that no name of the caller's holds.
@pytest.mark.parametrize("file,hint", [
    ("water.xyz", "crd2f01: water.xyz: " + LOOKS_XYZ + "make an F05 of it with: xyz2f05 water.xyz water.f05"),
    (Path("my water.xyz"),
     "crd2f01: my water.xyz: " + LOOKS_XYZ + "make an F05 of it with: xyz2f05 'my water.xyz' 'my water.f05'"),
    (b"-w.xyz", "crd2f01: -w.xyz: " + LOOKS_XYZ + "make an F05 of it with: xyz2f05 ./-w.xyz ./-w.f05"),
    ("methane.F05", "crd2f01: methane.F05: " + LOOKS_XYZ +
     "make an F05 of it with: xyz2f05 methane.F05 methane.F05.f05"),
    (io.BytesIO(XYZ), "crd2f01: F05: " + LOOKS_XYZ + "xyz2f05 makes an F05 of it"),
])
def test_ase_read_names_the_callers_file_in_the_hint(file, hint, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    if not isinstance(file, io.BytesIO):
        Path(os.fsdecode(file)).write_bytes(XYZ)
    with pytest.raises(ValueError) as refused:
        crd2f01.ase.read(file)
    assert hint_of(str(refused.value)) == hint


def test_ase_read_takes_every_element_and_the_dummy_atom():
    atoms = crd2f01.ase.read(io.BytesIO(f05_of([0, 1, 118])))
    assert atoms.get_chemical_symbols() == ["X", "H", "Og"]
    assert atoms.get_chemical_formula() == "HOgX"
    assert crd2f01.ase.read(io.BytesIO(f05_of([7]))).get_chemical_formula() == "N"


def test_ase_write_into_a_text_stream_writes_text_or_nothing():
    import warnings

    assert text_stream_of("é title").getvalue().startswith("é title\n")
    stream = io.StringIO()
    charged = ase.Atoms("H", positions=[[0, 0, 0]], charges=[1])
    with warnings.catch_warnings(), pytest.raises(ValueError):
        warnings.simplefilter("error")  # nothing is left out of what is not written
        crd2f01.ase.write(stream, charged, header=[b"\xff"])
    assert stream.getvalue() == ""


@pytest.mark.parametrize("file", ["F05", "expected.F01.F05"])
def test_ase_read_gives_the_atoms_of_either_file(file):
    water = EXAMPLES / "water"
    for source in (water / file, io.BytesIO((water / file).read_bytes())):
        atoms = crd2f01.ase.read(source)
        assert isinstance(atoms, ase.Atoms)
        assert atoms.get_chemical_symbols() == ["O", "H", "H"]
        assert atoms.positions.tolist() == [[0.0, 0.0, 0.11926], [0.0, 0.76324, -0.47705],
                                            [0.0, -0.76324, -0.47705]]
        assert atoms.arrays["neq"].tolist() == [1, 2, 3]


def test_ase_read_refuses_a_file_opened_as_text():
    # Read as text, the CR in this title would end a record and the atoms
    # would come out as others.
    f05 = (EXAMPLES / "water" / "F05").read_bytes().replace(b" water H2O", b" water\rH2O", 1)
    assert crd2f01.ase.read(io.BytesIO(f05)).get_chemical_symbols() == ["O", "H", "H"]
    with pytest.raises(TypeError, match="open it with open"):
        crd2f01.ase.read(io.TextIOWrapper(io.BytesIO(f05)))


def test_ase_read_takes_an_f05_titled_with_the_tables_header_as_crd2f01_does():
    water = EXAMPLES / "water"
    header = (water / "expected.F01.F05").read_bytes().split(b"\n")[0] + b"\n"
    f05 = header + (water / "F05").read_bytes().split(b"\n", 1)[1]
    assert crd2f01.convert(f05).status == 0
    expected = crd2f01.ase.read(water / "F05").positions.tolist()
    assert crd2f01.ase.read(io.BytesIO(f05)).positions.tolist() == expected
    with pytest.raises(ValueError, match="columns 1-2: text where an atom row is blank"):
        crd2f01.ase.read(io.BytesIO(header + b"no atom row\n"))


def test_ase_write_then_read_keeps_the_atoms_and_neq(tmp_path):
    atoms = crd2f01.ase.read(EXAMPLES / "benzene" / "F05")
    atoms.arrays["neq"][5] = 77
    crd2f01.ase.write(tmp_path / "F05", atoms)
    again = crd2f01.ase.read(tmp_path / "F05")
    assert again.get_chemical_formula() == atoms.get_chemical_formula() == "C6H6"
    assert again.positions.tolist() == atoms.positions.tolist()
    assert again.arrays["neq"].tolist() == atoms.arrays["neq"].tolist()
    assert again.info == atoms.info == {"comment": "benzene C6H6"}
    assert (tmp_path / "F05").read_bytes().startswith(b"benzene C6H6\n")


# The title is info["comment"] both ways: fitted as xyz2f05 fits a title,
# with the warning, and the chemical formula where there is none to write.
MARKER_LIKE = "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    1"


@pytest.mark.parametrize("info,header,title,again,warned", [
    ({"comment": "ethanol"}, None, b"ethanol", "ethanol", None),
    ({"comment": "  é, cut\nhere"}, None, "  é, cut".encode(), "é, cut", "the title's part past one record"),
    ({"comment": MARKER_LIKE}, None, b" ", "", "the title, which crd2f01 would take for the marker record"),
    ({"comment": ""}, None, b" ", "", None),
    ({"comment": b"\xff title"}, None, b"\xff title", b"\xff title", None),  # as read() gives it
    ({}, None, b"H2O", "H2O", None),
    ({"comment": 5}, None, b"H2O", "H2O", "the info (comment)"),
    ({"comment": "ethanol", "energy": 1.0}, None, b"ethanol", "ethanol", "the info (energy)"),
    ({"comment": "ethanol"}, ["given"], b"given", "given", "the info (comment)"),
])
def test_ase_write_takes_the_comment_for_the_title(info, header, title, again, warned):
    import warnings

    atoms = ase.Atoms("OH2", positions=[[0, 0, 0], [0, 0.76, -0.48], [0, -0.76, -0.48]], info=info)
    out = io.BytesIO()
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        crd2f01.ase.write(out, atoms, header=header)
    assert [str(w.message) for w in told] == ([] if warned is None else
                                              ["what an F05 cannot hold is left out: " + warned])
    assert out.getvalue().split(b"\n")[0] == title
    assert crd2f01.ase.read(io.BytesIO(out.getvalue())).info == {"comment": again}


def test_ase_read_gives_an_f05s_title_as_the_comment():
    water = (EXAMPLES / "water" / "F05").read_bytes()
    body = water.split(b"\n", 1)[1]
    for first, comment in [(b" water H2O", "water H2O"), (b"\t\xc3\xa9 \r", "é"), (b"\xff t\xe9", b"\xff t\xe9"),
                           (b"   ", "")]:
        assert crd2f01.ase.read(io.BytesIO(first + b"\n" + body)).info == {"comment": comment}
    # A table has no title, and the table holds none of an F05's.
    assert crd2f01.ase.read(EXAMPLES / "water" / "expected.F01.F05").info == {}
    with pytest.warns(UserWarning, match=r"^what an F05 cannot hold is left out: the info \(comment\)$"):
        crd2f01.ase.write_f01(io.BytesIO(), crd2f01.ase.read(io.BytesIO(water)))


def test_ase_write_warns_once_of_what_an_f05_cannot_hold(tmp_path):
    import warnings

    from ase.constraints import FixAtoms

    plain = crd2f01.ase.read(EXAMPLES / "water" / "F05")
    plain.set_masses()  # the elements' own masses: nothing lost
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        crd2f01.ase.write(tmp_path / "plain.F05", plain)
    rich = plain.copy()
    rich.set_cell([10, 10, 10], scale_atoms=False)
    rich.pbc = True
    rich.set_initial_charges([-1, 0.5, 0.5])
    rich.set_constraint(FixAtoms(indices=[0]))
    with pytest.warns(UserWarning) as told:
        crd2f01.ase.write(tmp_path / "F05", rich)
    assert [str(w.message) for w in told] == [
        "what an F05 cannot hold is left out: the unit cell, charges, constraints"]
    assert crd2f01.ase.read(tmp_path / "F05").positions.tolist() == plain.positions.tolist()
    # Every array is told, zeros too, and the info (but the comment, the
    # title) and a calculator's results.
    from ase.calculators.singlepoint import SinglePointCalculator

    kept = plain.copy()
    kept.set_initial_charges([0, 0, 0])
    kept.set_array("zeros", numpy.zeros(3))
    kept.info.update(energy=-76.4, method="relaxed")
    kept.calc = SinglePointCalculator(kept, energy=-76.4, forces=numpy.zeros((3, 3)))
    with pytest.warns(UserWarning) as told:
        crd2f01.ase.write(tmp_path / "kept.F05", kept)
    assert [str(w.message) for w in told] == [
        "what an F05 cannot hold is left out: charges, the per-atom values (zeros), the info (energy, method),"
        " the calculator's results (energy, forces)"]


def test_the_entry_points_give_ase_the_formats_f05_and_f01(tmp_path):
    import importlib

    from ase.io import formats

    class External(formats.IOFormat):
        @property
        def module(self):
            return importlib.import_module(self.module_name)

    found = {e.name: e.load() for e in importlib.metadata.entry_points(group="ase.ioformats")}
    assert set(found) == {"f05", "f01"}
    for name, fmt in found.items():
        assert (fmt.code, fmt.module) == ("1B", "crd2f01.ase")
        # What newer ASE makes of an entry point: a format whose functions
        # are the module's read_NAME and write_NAME (older ASE imports
        # formats from its own package alone).
        formats.ioformats[name] = External(name, fmt.desc, fmt.code, module_name=fmt.module)
    try:
        from ase.io import read, write

        water = read(EXAMPLES / "water" / "F05", format="f05")
        assert water.positions.tolist() == crd2f01.ase.read(EXAMPLES / "water" / "F05").positions.tolist()
        with pytest.warns(UserWarning, match=r"left out: the info \(comment\)$"):  # a table has no title
            write(tmp_path / "F01.F05", water, format="f01")
        assert (tmp_path / "F01.F05").read_bytes() == (EXAMPLES / "water" / "expected.F01.F05").read_bytes()
        assert read(tmp_path / "F01.F05", format="f01").positions.tolist() == water.positions.tolist()
    finally:
        for name in found:
            del formats.ioformats[name]
