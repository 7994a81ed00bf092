#!/usr/bin/env bash
# The C and Fortran programs of tests/library, built against the installed
# library as README says (cc/gfortran PROGRAM $(pkg-config --cflags --libs
# crd2f01)) and through CMake (find_package, crd2f01::c), loading
# libcrd2f01.so.0, and held to crd2f01 by compare_programs.sh; and README's Fortran program, examples/convert.f90,
# converting an example. The library is a build's, installed into a
# scratch prefix, or with - the one installed (libcrd2f01-dev), held to
# the installed crd2f01.
#   c_fortran_test.sh BUILD_DIR|- SOURCE_DIR [CRD2F01]
set -euo pipefail
build="$1"
source="$2"
crd2f01=$(realpath "$(command -v "${3:-crd2f01}")")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! command -v gfortran >/dev/null; then
    echo "skipped: gfortran is missing; install it with: sudo apt-get install gfortran"
    exit 77
fi
if [ "$build" != - ]; then
    prefix="$work/prefix"
    for component in development runtime; do
        cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
    done
    PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name crd2f01.pc)")
    LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name libcrd2f01.so.0)")
    export PKG_CONFIG_PATH LD_LIBRARY_PATH
fi
cd "$work"
# shellcheck disable=SC2046 # pkg-config's words are the compiler's arguments
cc -o convert_c "$source/tests/library/convert.c" $(pkg-config --cflags --libs crd2f01)
# shellcheck disable=SC2046
gfortran -o convert_fortran "$source/tests/library/convert.f90" $(pkg-config --cflags --libs crd2f01)
# The same programs through CMake's find_package and crd2f01::c.
cmake -S "$source/tests/consumer_c_fortran" -B cmake -G Ninja -DCMAKE_PREFIX_PATH="${prefix:-/usr}" >/dev/null
cmake --build cmake >/dev/null
for program in convert_c convert_fortran cmake/convert_c cmake/convert_fortran; do
    readelf -d "$program" | grep -q 'NEEDED.*\[libcrd2f01\.so\.0\]' ||
        { echo "$program does not load libcrd2f01.so.0"; exit 1; }
done
"$source/tests/library/compare_programs.sh" "$crd2f01" "$source" ./convert_c ./convert_fortran \
    cmake/convert_c cmake/convert_fortran
mkdir readme
cd readme
cp "$source/examples/benzene/F05" F05
# shellcheck disable=SC2046
gfortran "$source/examples/convert.f90" $(pkg-config --cflags --libs crd2f01)
./a.out > F01.F05
cmp F01.F05 "$source/examples/benzene/expected.F01.F05"
# A run that stops ends the program with crd2f01's status.
: > F05
status=0
./a.out > console || status=$?
[ "$status" -eq 1 ] || { echo "README's Fortran program exits $status on an empty F05"; exit 1; }
echo "README's Fortran program converts the benzene example"
