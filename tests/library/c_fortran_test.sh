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
# A run that stops prints what crd2f01 prints, on the same streams, and
# ends the program with crd2f01's status; the bytes it converts are held
# in memory, so the hint for the XYZ names the tool, not a command on F05.
mkdir ../by_crd2f01
for f05 in empty xyz; do
    case $f05 in
    empty) : > F05 ;;
    xyz) printf '3\nwater\nO 0 0 0.119\nH 0 0.763 -0.477\nH 0 -0.763 -0.477\n' > F05 ;;
    esac
    status=0
    ./a.out > out 2> err || status=$?
    cp F05 ../by_crd2f01/F05
    expected=0
    (cd ../by_crd2f01 && "$crd2f01" > out 2> err) || expected=$?
    [ "$status" -eq "$expected" ] && [ "$status" -ne 0 ] ||
        { echo "README's Fortran program exits $status on the $f05 F05, crd2f01 $expected"; exit 1; }
    sed -i 's/make an F05 of it with: xyz2f05 F05 F05\.f05$/xyz2f05 makes an F05 of it/' ../by_crd2f01/err
    cmp out ../by_crd2f01/out && cmp err ../by_crd2f01/err ||
        { echo "README's Fortran program prints otherwise than crd2f01 on the $f05 F05"; exit 1; }
done
# An F05 it cannot open or read: one line that says why, and status 1.
for f05 in missing folder; do
    rm -rf F05
    [ "$f05" = missing ] || mkdir F05
    status=0
    ./a.out > out 2> err || status=$?
    [ "$status" -eq 1 ] && [ ! -s out ] && [ "$(wc -l < err)" -eq 1 ] && grep -q '^F05: .' err ||
        { echo "README's Fortran program, F05 $f05: status $status, said: $(cat out err)"; exit 1; }
done
# README shows the program as examples/convert.f90 holds it.
sed -n '/^```fortran$/,/^```$/p' "$source/README.md" | sed '1d;$d' | cmp - "$source/examples/convert.f90" ||
    { echo "README's Fortran program differs from examples/convert.f90"; exit 1; }
echo "README's Fortran program converts the benzene example and tells why it does not"
