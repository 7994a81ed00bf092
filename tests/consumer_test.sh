#!/usr/bin/env bash
# Installs the library of a build into a scratch prefix (or takes the one
# installed, with the prefix /usr), then builds a small program of someone
# else's against it with find_package, with g++ and with clang++ where it is
# installed, and once more with pkg-config as README says, and runs it: a
# coordinate through the layers, and an example through convert().
#   consumer_test.sh BUILD_DIR|- SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ "$build" = - ]; then
    prefix=/usr
else
    prefix="$work/prefix"
    # The CMake package names libcrd2f01.so.0 too, which the runtime holds.
    for component in development runtime; do
        cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
    done
    PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name crd2f01.pc)")
    export PKG_CONFIG_PATH
fi
test -f "$prefix/include/crd2f01/crd2f01.hpp"
test -f "$prefix/include/crd2f01/records/field_reader.hpp"
if grep -rn '#include "\(numbers\|platform\|records\|conversion\|interchange\)/' "$prefix/include/crd2f01"; then
    echo "the installed headers above include a layer without crd2f01/ before it"
    exit 1
fi
compilers=(g++)
if command -v clang++ >/dev/null; then
    compilers+=(clang++)
fi
runs() { # the consumer program, how it was built
    local out
    out=$("$1")
    [ "$out" = "    0.1000005312D+01 0.52918" ] || { echo "the consumer ($2) printed: $out"; exit 1; }
    "$1" "$source/examples/benzene/F05" > "$work/F01.F05"
    cmp "$work/F01.F05" "$source/examples/benzene/expected.F01.F05"
    echo "built by $2 against $prefix: $out; benzene converted"
}
for compiler in "${compilers[@]}"; do
    cmake -S "$source/tests/consumer" -B "$work/$compiler" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/$compiler" >/dev/null
    runs "$work/$compiler/consumer" "$compiler with find_package(crd2f01)"
done
# The static C++ libraries in their order from crd2f01.pc; the C
# interface's shared library stays out of a C++ program.
# shellcheck disable=SC2046 # pkg-config's words are the compiler's arguments
g++ -std=c++20 -o "$work/consumer" "$source/tests/consumer/main.cpp" $(pkg-config --cflags --libs crd2f01)
if readelf -d "$work/consumer" | grep 'NEEDED.*libcrd2f01'; then
    echo "the C++ consumer loads the C interface's library"
    exit 1
fi
runs "$work/consumer" "g++ with pkg-config crd2f01"

