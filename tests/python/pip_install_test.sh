#!/usr/bin/env bash
# pip_install_test.sh SOURCE [BUILD]: `pip install .` of the clone SOURCE,
# with no package index, into a new virtual environment of each CPython
# 3.8-3.13 found (pyenv's, and Debian's /usr/bin/python3), all at once:
# there the package converts the examples to their expected bytes and
# declares its ASE formats; `import crd2f01` in the clone's root says the
# package is missing before and finds the installed one after; `pip wheel`
# gives a wheel tagged for the Python, with a true RECORD, that installs
# into another environment, as the sdist of a git clone does; `pip
# uninstall` leaves nothing of it in site-packages. With BUILD, a
# configured build holding the Python module, the wheel for Debian's
# python3 holds the files python3-crd2f01 installs.
# Exit 77 (skipped) when no Python can make a virtual environment.
set -euo pipefail
source=$(realpath "$1")
build=${2:+$(realpath "$2")}
check=$source/tests/python/pip_install_check.py
version=$(sed -n 's/^project(crd2f01 VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec </dev/null
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1 PIP_NO_CACHE_DIR=1 PYTHONNOUSERSITE=1 PYTHONDONTWRITEBYTECODE=1
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
unset PYTHONPATH PYTHONHOME PIP_INDEX_URL PIP_FIND_LINKS VIRTUAL_ENV

# name -> interpreter; what is not found is said, not tested.
declare -A pythons
pyenv=${PYENV_ROOT:-$HOME/.pyenv}/versions
for minor in 8 9 10 11 12 13; do
    found=$(ls -d "$pyenv/3.$minor".*/bin/python3."$minor" 2>/dev/null | sort -V | tail -n 1 || true)
    if [ -n "$found" ]; then
        pythons[pyenv-3.$minor]=$found
    else
        echo "skipped pyenv's Python 3.$minor: none in $pyenv"
    fi
done
if [ ! -x /usr/bin/python3 ]; then
    echo "skipped Debian's python3: no /usr/bin/python3"
elif ! /usr/bin/python3 -c 'import ensurepip' 2>/dev/null; then
    echo "skipped Debian's python3: it makes no virtual environment without python3-venv (.ci/install-deps tests)"
else
    pythons[debian]=/usr/bin/python3
fi
if [ ${#pythons[@]} -eq 0 ]; then
    echo "skipped: no Python 3.8-3.13 to make a virtual environment"
    exit 77
fi

# `import crd2f01` with nothing installed: in the clone's root, words that
# say so (not a folder of C++ taken for the package); elsewhere, none found.
plainly_missing() {
    local py=$1 said
    if said=$(cd "$source" && "$py" -c 'import crd2f01' 2>&1); then
        echo "import crd2f01 succeeded in the clone's root with nothing installed"
        return 1
    fi
    case $said in
    *"package crd2f01 is not installed for $py"*) ;;
    *) echo "import crd2f01 in the clone's root said: $said"; return 1 ;;
    esac
    "$py" "$check" missing
}

# One Python's whole run, its output in $work/NAME.log. The module is
# built once in a kept build folder, which `pip wheel` then finds up to
# date; for Debian's Python, `pip install .` builds in its own temporary
# folder, as a user's does.
run() {
    local name=$1 python=$2 dir=$work/$1
    local venv=$dir/venv py=$dir/venv/bin/python kept=(--config-settings "build-dir=$dir/build")
    mkdir -p "$dir/wheels"
    cd "$dir"
    "$python" -m venv "$venv"
    plainly_missing "$py"

    [ "$name" != debian ] || kept=()
    "$py" -m pip install -q --no-index "${kept[@]}" "$source"
    "$py" "$check" installed "$source/examples" >"$dir/METADATA"
    # In the clone's root the installed package is found all the same.
    (cd "$source" && "$py" -c 'import runpy, sys; check = sys.argv[1]; sys.argv[1:] = ["installed", sys.argv[2]]
runpy.run_path(check, run_name="__main__")' "$check" "$source/examples" >/dev/null)

    # The wheel, with the interpreter's own environment and no isolation,
    # into a second environment of the same Python.
    "$py" -m pip wheel -q --no-index --no-build-isolation --no-deps --config-settings "build-dir=$dir/build" -w "$dir/wheels" \
        "$source"
    "$py" "$check" wheel "$dir/wheels/crd2f01-$version-"*.whl "$version" >"$dir/wheel-files"
    "$python" -m venv "$dir/other"
    "$dir/other/bin/python" -m pip install -q --no-index "$dir/wheels/"*.whl
    "$dir/other/bin/python" "$check" installed "$source/examples" >/dev/null

    # The sdist, made by the backend itself (pip makes none), builds and
    # installs as the clone does: once, for the newest Python.
    local envs=("$venv" "$dir/other")
    if [ "$name" = "$newest" ] && [ -e "$source/.git" ]; then
        "$py" -c 'import sys; sys.path.insert(0, sys.argv[1]); import crd2f01_backend
crd2f01_backend.build_sdist(sys.argv[2])' "$source/python/backend" "$dir"
        "$python" -m venv "$dir/sdist"
        "$dir/sdist/bin/python" -m pip install -q --no-index "$dir/crd2f01-$version.tar.gz"
        "$dir/sdist/bin/python" "$check" installed "$source/examples" >/dev/null
        envs+=("$dir/sdist")
        touch "$work/$name.sdist"
    fi
    for env in "${envs[@]}"; do
        "$env/bin/python" -m pip uninstall -q -y crd2f01
        local left
        left=$("$env/bin/python" -c 'import glob, os, sysconfig
print(*sorted({p for k in ("purelib", "platlib") for p in glob.glob(os.path.join(sysconfig.get_paths()[k], "crd2f01*"))}))')
        if [ -n "$left" ]; then
            echo "left after pip uninstall: $left"
            return 1
        fi
        plainly_missing "$env/bin/python"
    done
    touch "$work/$name.passed"
}

newest=$(printf '%s\n' "${!pythons[@]}" | sort -V | tail -n 1)
# Each in a subshell of its own, where a failed command ends it (set -e).
for name in "${!pythons[@]}"; do
    (run "$name" "${pythons[$name]}" >"$work/$name.log" 2>&1) &
done
wait || true

status=0
for name in $(printf '%s\n' "${!pythons[@]}" | sort -V); do
    if [ -e "$work/$name.passed" ]; then
        sdist=$([ -e "$work/$name.sdist" ] && echo yes || true)
        echo "passed $name (${pythons[$name]})${sdist:+, from its sdist too}"
    else
        echo "FAILED $name (${pythons[$name]}):"
        sed 's/^/    /' "$work/$name.log"
        status=1
    fi
done
[ $status -eq 0 ] || exit 1

# One metadata for every Python, whichever reads pyproject.toml.
first=$(printf '%s\n' "${!pythons[@]}" | sort -V | head -n 1)
for name in "${!pythons[@]}"; do
    cmp "$work/$first/METADATA" "$work/$name/METADATA" ||
        { echo "the metadata installed for $name differs from $first's"; exit 1; }
done

# The wheel holds the files python3-crd2f01 installs for the same Python.
if [ -n "$build" ] && [ -n "${pythons[debian]:-}" ] && grep -q '^CRD2F01_PYTHON:FILEPATH=/usr/bin/python3$' "$build/CMakeCache.txt"; then
    cmake --install "$build" --component python --prefix "$work/package" >/dev/null
    packaged=$work/package/lib/python3/dist-packages
    (cd "$packaged" && find crd2f01 -type f | sort) >"$work/package-files"
    diff -u "$work/package-files" "$work/debian/wheel-files" ||
        { echo "the wheel's package differs from python3-crd2f01's"; exit 1; }
    cmp "$packaged/crd2f01-$version.dist-info/METADATA" "$work/debian/METADATA" ||
        { echo "the wheel's metadata differs from python3-crd2f01's"; exit 1; }
    echo "passed: the wheel holds python3-crd2f01's files"
fi
