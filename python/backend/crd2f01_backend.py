"""The build backend of the Python package crd2f01 (pyproject.toml's
backend-path): `pip install .` and `pip wheel .` build the module through the
project's own CMake, for the interpreter that runs pip, and pack what
python3-crd2f01 installs into a wheel tagged for that interpreter.

It needs nothing but the standard library, cmake, a C++20 compiler,
pybind11's CMake files and the interpreter's headers, so that it builds with
no package index. docs/python-packaging.md says why it is its own.

The metadata is written by this file alone, for the wheel and for the Debian
package alike (`python3 crd2f01_backend.py dist-info DIR`, which CMake runs):
the version from CMakeLists.txt's project(), the entry points from
python/entry_points.txt, the rest from pyproject.toml's [project].
"""

import base64
import hashlib
import io
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NAME = "crd2f01"


def _source(*parts):
    return os.path.join(ROOT, *parts)


def _read(*parts):
    with open(_source(*parts), encoding="utf-8") as f:
        return f.read()


# pyproject.toml is read by tomllib where Python has it (3.11 and later);
# before, by the reader below of the part of TOML that file is written in:
# tables, keys, strings, arrays and inline tables. Anything else in it is
# an error here, never a guess.
_TOKEN = re.compile(r'\s*(?:#[^\n]*\n\s*)*("(?:[^"\\\n]|\\.)*"|[\[\]{},=.]|[A-Za-z0-9_+-]+)', re.S)


def _toml_tokens(text):
    at = 0
    while True:
        m = _TOKEN.match(text, at)
        if m is None:
            rest = text[at:].strip()
            if rest and not rest.startswith("#"):
                raise ValueError("pyproject.toml: cannot read " + repr(rest[:40]))
            return
        at = m.end()
        yield m.group(1)


def _toml_loads(text):
    tokens = list(_toml_tokens(text)) + [""]  # "" at the end: no IndexError
    k = 0

    def take():
        nonlocal k
        k += 1
        return tokens[k - 1]

    def key():
        word = take()
        if not re.fullmatch(r'".*"|[A-Za-z0-9_-]+', word, re.S):
            raise ValueError("pyproject.toml: " + repr(word) + " where a key belongs")
        return json.loads(word) if word.startswith('"') else word

    def value():
        word = take()
        if word.startswith('"'):
            return json.loads(word)  # TOML's basic strings escape as JSON's do, or raise
        if word in ("true", "false"):
            return word == "true"
        if word == "[":
            items = []
            while tokens[k] != "]":
                items.append(value())
                if tokens[k] == ",":
                    take()
            take()
            return items
        if word == "{":
            table = {}
            while tokens[k] != "}":
                name = key()
                if take() != "=":
                    raise ValueError("pyproject.toml: '=' missing after " + name)
                table[name] = value()
                if tokens[k] == ",":
                    take()
            take()
            return table
        if re.fullmatch(r"[+-]?[0-9]+", word):
            return int(word)
        raise ValueError("pyproject.toml: cannot read the value " + word)

    document = {}
    table = document
    while k < len(tokens) - 1:
        if tokens[k] == "[":
            take()
            table = document
            while True:
                name = key()
                table = table.setdefault(name, {})
                if tokens[k] != ".":
                    break
                take()
            if take() != "]":
                raise ValueError("pyproject.toml: ']' missing after a table's name")
            continue
        name = key()
        if take() != "=":
            raise ValueError("pyproject.toml: '=' missing after " + name)
        table[name] = value()
    return document


def _pyproject():
    text = _read("pyproject.toml")
    try:
        import tomllib
    except ImportError:
        return _toml_loads(text)
    return tomllib.loads(text)


def version():
    """The project's version: CMakeLists.txt's project(VERSION)."""
    m = re.search(r"^project\(\s*crd2f01\s+VERSION\s+([0-9.]+)", _read("CMakeLists.txt"), re.M)
    if m is None:
        raise RuntimeError("CMakeLists.txt names no project(crd2f01 VERSION ...)")
    return m.group(1)


def metadata():
    """The package's METADATA (core metadata 2.1), from pyproject.toml."""
    project = _pyproject()["project"]
    lines = ["Metadata-Version: 2.1", "Name: " + project["name"], "Version: " + version(),
             "Summary: " + project["description"]]
    lines += ["Project-URL: {}, {}".format(label, url) for label, url in project.get("urls", {}).items()]
    lines.append("License: " + project["license"]["text"])
    lines += ["Classifier: " + c for c in project.get("classifiers", [])]
    lines.append("Requires-Python: " + project["requires-python"])
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append("Provides-Extra: " + extra)
        lines += ['Requires-Dist: {}; extra == "{}"'.format(r, extra) for r in requirements]
    return "\n".join(lines) + "\n"


def dist_info_name():
    return "{}-{}.dist-info".format(NAME, version())


def write_dist_info(directory):
    """METADATA, entry_points.txt and top_level.txt into `directory`."""
    os.makedirs(directory, exist_ok=True)
    files = {"METADATA": metadata(), "entry_points.txt": _read("python", "entry_points.txt"),
             "top_level.txt": NAME + "\n"}
    for name, text in files.items():
        path = os.path.join(directory, name)
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue  # unchanged: nothing rebuilt for it
        except FileNotFoundError:
            pass
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


def _tag():
    """The interpreter's wheel tag: the module is built for its ABI alone."""
    if sys.implementation.name != "cpython":
        raise RuntimeError("crd2f01's module is built for CPython, not " + sys.implementation.name)
    python = "cp{}{}".format(*sys.version_info[:2])
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return "{}-{}{}-{}".format(python, python, sys.abiflags, platform)


def _cmake(build, config_settings):
    """Configures the project for this interpreter in `build` and builds the
    module; the package's files are then in build/python as installed."""
    cmake = shutil.which("cmake")
    if cmake is None:
        raise RuntimeError("crd2f01 builds with CMake 3.25 or later: cmake is not on PATH")
    configure = [cmake, "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DCRD2F01_TESTS=OFF",
                 "-DCRD2F01_PYTHON=" + sys.executable, "-DCRD2F01_PYTHON_REQUIRED=ON"]
    if ("CMAKE_GENERATOR" not in os.environ and shutil.which("ninja") is not None and
            not os.path.exists(os.path.join(build, "CMakeCache.txt"))):
        configure += ["-G", "Ninja"]
    configure += shlex.split((config_settings or {}).get("cmake-args", ""))
    subprocess.check_call(configure, stdout=sys.stderr)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
    subprocess.check_call([cmake, "--build", build, "--target", "crd2f01_python", "--parallel", jobs],
                          stdout=sys.stderr)


def _timestamp():
    # Reproducible: SOURCE_DATE_EPOCH where given, else zip's first day.
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch is None:
        return (1980, 1, 1, 0, 0, 0)
    return max(time.gmtime(int(epoch))[:6], (1980, 1, 1, 0, 0, 0))


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "{},sha256={},{}".format(name, digest, len(data))


def _pack(wheel_path, files):
    """The wheel at `wheel_path` of `files` (name -> (bytes, executable)),
    RECORD last."""
    record_name = dist_info_name() + "/RECORD"
    record = [_record_line(name, data) for name, (data, _) in files.items()] + [record_name + ",,"]
    files = dict(files)
    files[record_name] = (("\n".join(record) + "\n").encode(), False)
    stamp = _timestamp()
    with zipfile.ZipFile(wheel_path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, (data, executable) in files.items():
            entry = zipfile.ZipInfo(name, stamp)
            entry.external_attr = (0o100755 if executable else 0o100644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)


def _wheel_files(build):
    """The files of python3-crd2f01 from the build tree, and the wheel's own."""
    files = {}
    package = os.path.join(build, "python", NAME)
    for name in sorted(os.listdir(package)):
        path = os.path.join(package, name)
        if os.path.isfile(path) and (name.endswith(".py") or name.endswith(sysconfig.get_config_var("EXT_SUFFIX"))):
            with open(path, "rb") as f:
                files[NAME + "/" + name] = (f.read(), name.endswith(".so"))
    if not any(name.endswith(".so") for name in files):
        raise RuntimeError("the build made no module for " + sys.executable + " in " + package)
    info = dist_info_name()
    for name in ("METADATA", "entry_points.txt", "top_level.txt"):
        with open(os.path.join(build, "python", info, name), "rb") as f:
            files[info + "/" + name] = (f.read(), False)
    # The project's licence, and the notice of pybind11's, compiled in.
    for name, source in (("LICENSE", ("LICENSE",)), ("copyright", ("cmake", "debian", "copyright-python"))):
        with open(_source(*source), "rb") as f:
            files[info + "/" + name] = (f.read(), False)
    wheel = "Wheel-Version: 1.0\nGenerator: crd2f01_backend {}\nRoot-Is-Purelib: false\nTag: {}\n"
    files[info + "/WHEEL"] = (wheel.format(version(), _tag()).encode(), False)
    return files


# PEP 517's hooks.

def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    write_dist_info(os.path.join(metadata_directory, dist_info_name()))
    return dist_info_name()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    """Builds in config_settings' "build-dir" when given (kept, so that a
    second build is quick), else in a temporary folder removed after."""
    name = "{}-{}-{}.whl".format(NAME, version(), _tag())
    kept = (config_settings or {}).get("build-dir")
    with tempfile.TemporaryDirectory(prefix="crd2f01-wheel-") as temporary:
        build = os.path.abspath(kept) if kept else temporary
        _cmake(build, config_settings)
        _pack(os.path.join(wheel_directory, name), _wheel_files(build))
    return name


def _sdist_files():
    if os.path.exists(_source(".git")) and shutil.which("git") is not None:  # a file in a worktree
        listed = subprocess.check_output(["git", "-C", ROOT, "ls-files", "-z"]).decode().split("\0")
        return sorted(n for n in listed if n and os.path.isfile(_source(n)))
    if os.path.isfile(_source("PKG-INFO")):  # an sdist unpacked: all of it
        found = []
        for folder, _, names in os.walk(ROOT):
            found += [os.path.relpath(os.path.join(folder, n), ROOT) for n in names]
        return sorted(n for n in found if n != "PKG-INFO")
    raise RuntimeError("an sdist is made from a git clone, or from an sdist")


def build_sdist(sdist_directory, config_settings=None):
    """The files git tracks, and PKG-INFO."""
    base = "{}-{}".format(NAME, version())
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))

    def entry(name, size, mode):
        info = tarfile.TarInfo(base + "/" + name)
        info.size, info.mode, info.mtime = size, mode, epoch
        info.uid = info.gid = 0
        info.uname = info.gname = ""
        return info

    with tarfile.open(os.path.join(sdist_directory, base + ".tar.gz"), "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for name in _sdist_files():
            path = _source(name)
            with open(path, "rb") as f:
                data = f.read()
            sdist.addfile(entry(name, len(data), 0o755 if os.access(path, os.X_OK) else 0o644), io.BytesIO(data))
        data = metadata().encode()
        sdist.addfile(entry("PKG-INFO", len(data), 0o644), io.BytesIO(data))
    return base + ".tar.gz"


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "dist-info":
        sys.exit("usage: crd2f01_backend.py dist-info DIRECTORY")
    write_dist_info(sys.argv[2])
