"""crd2f01's conversion of F05 coordinate files into F01.F05 tables, in memory.

    import crd2f01
    run = crd2f01.convert(open("F05", "rb").read())
    run.result, run.console, run.diagnostics, run.status

convert() runs the very conversion the program crd2f01 makes of a file F05
holding the bytes, touching no file; convert_many() converts a list of
them on several threads; write_f05(), read_f05() and
read_table() make and read those files as molecules (atomic numbers,
positions in angstrom, NEQ). What cannot be written or read raises
ValueError in the programs' words. crd2f01.ase joins them to ASE.
"""

from ._crd2f01 import Conversion, convert, convert_many, is_table, read_f05, read_table, write_f05

__all__ = ["Conversion", "convert", "convert_many", "is_table", "read_f05", "read_table", "write_f05"]
__version__ = "@PROJECT_VERSION@"
