"""pip_install_test.sh's checks, run by the Python of a virtual environment.

    pip_install_check.py installed EXAMPLES   the package installed there
    pip_install_check.py missing              crd2f01 not found
    pip_install_check.py wheel WHEEL VERSION  a wheel built for this Python
"""

import base64
import hashlib
import os
import sys
import sysconfig
import zipfile


def fail(why):
    sys.exit("{}: {}".format(sys.executable, why))


def site_folders():
    return {os.path.realpath(sysconfig.get_paths()[k]) for k in ("purelib", "platlib")}


def installed(examples):
    import importlib.metadata

    import crd2f01
    import crd2f01.ase

    for module in (crd2f01, crd2f01.ase, crd2f01._crd2f01):
        if os.path.realpath(os.path.dirname(module.__file__)) not in {os.path.join(s, "crd2f01")
                                                                     for s in site_folders()}:
            fail("{} is not the installed one".format(module.__file__))
    names = sorted(n for n in os.listdir(examples) if os.path.isfile(os.path.join(examples, n, "F05")))
    if not names:
        fail("no examples in " + examples)
    for name in names:
        with open(os.path.join(examples, name, "F05"), "rb") as f:
            run = crd2f01.convert(f.read())
        with open(os.path.join(examples, name, "expected.F01.F05"), "rb") as f:
            expected = f.read()
        if (run.result, run.console, run.diagnostics, run.status) != (expected, b"", "", 0):
            fail("{}: the conversion differs from expected.F01.F05 ({!r})".format(name, run))
    ase_needed(os.path.join(examples, "water", "F05"))
    found = importlib.metadata.entry_points()
    found = found.select(group="ase.ioformats") if hasattr(found, "select") else found.get("ase.ioformats", [])
    formats = {e.name: e.load() for e in found}
    if formats != {"f05": crd2f01.ase.F05_FORMAT, "f01": crd2f01.ase.F01_FORMAT}:
        fail("the ase.ioformats entry points are {!r}".format(formats))
    if importlib.metadata.version("crd2f01") != crd2f01.__version__:
        fail("the metadata's version is not the package's " + crd2f01.__version__)
    sys.stdout.write(importlib.metadata.distribution("crd2f01").read_text("METADATA"))


def ase_needed(f05):
    """crd2f01.ase reads with numpy and ASE, and without them says what it
    needs (the ImportError chained), where a bare import error said nothing."""
    import crd2f01.ase

    try:
        import ase  # noqa: F401
        import numpy  # noqa: F401
    except ImportError:
        try:
            crd2f01.ase.read(f05)
        except ImportError as e:
            if not str(e).startswith("crd2f01.ase needs numpy and ASE (") or "python3-ase" not in str(e) or \
                    not isinstance(e.__cause__, ImportError):
                fail("crd2f01.ase without numpy or ASE said: {!r}, from {!r}".format(e, e.__cause__))
            return
        fail("crd2f01.ase.read read without numpy or ASE")
    if crd2f01.ase.read(f05).info != {"comment": "water H2O"}:
        fail("crd2f01.ase.read lost the title")


def missing():
    try:
        import crd2f01  # noqa: F401
    except ModuleNotFoundError as e:
        if e.name != "crd2f01":
            fail("import crd2f01 missed another module: {}".format(e))
        return
    fail("import crd2f01 found {!r}".format(getattr(crd2f01, "__file__", None)))


def wheel(path, version):
    python = "cp{}{}".format(*sys.version_info[:2])
    tag = "{}-{}{}-{}".format(python, python, sys.abiflags, sysconfig.get_platform().replace("-", "_"))
    if os.path.basename(path) != "crd2f01-{}-{}.whl".format(version, tag):
        fail("the wheel is named " + os.path.basename(path) + ", not for " + tag)
    info = "crd2f01-{}.dist-info/".format(version)
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        expected = {"crd2f01/__init__.py", "crd2f01/ase.py",
                    "crd2f01/_crd2f01" + sysconfig.get_config_var("EXT_SUFFIX")}
        expected |= {info + n for n in ("METADATA", "WHEEL", "RECORD", "entry_points.txt", "top_level.txt",
                                        "LICENSE", "copyright")}
        if names != expected:
            fail("the wheel holds {}, not {}".format(sorted(names), sorted(expected)))
        record = {}
        for line in z.read(info + "RECORD").decode().splitlines():
            name, digest, size = line.rsplit(",", 2)
            record[name] = (digest, size)
        for name in names - {info + "RECORD"}:
            data = z.read(name)
            digest = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            if record.get(name) != (digest, str(len(data))):
                fail("RECORD has {!r} for {} of {} bytes".format(record.get(name), name, len(data)))
        if record.get(info + "RECORD") != ("", "") or len(record) != len(names):
            fail("RECORD lists {}".format(sorted(record)))
        if "Tag: " + tag not in z.read(info + "WHEEL").decode().splitlines():
            fail("WHEEL names no tag " + tag)
        print("\n".join(sorted(n for n in names if not n.startswith(info))))


if __name__ == "__main__":
    {"installed": installed, "missing": missing, "wheel": wheel}[sys.argv[1]](*sys.argv[2:])
