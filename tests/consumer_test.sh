#!/usr/bin/env bash
# Installs the library of a build into a scratch prefix (or takes the one
# installed, with the prefix /usr), then builds a small program of someone
# else's against it with find_package, with g++ and with clang++ where it is
# installed, and runs it: a coordinate through the layers, and an example
# through convert().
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
    cmake --install "$build" --prefix "$prefix" --component development >/dev/null
fi
test -f "$prefix/include/crd2f01/crd2f01.hpp"
test -f "$prefix/include/crd2f01/records/field_reader.hpp"
! grep -rn '#include "\(numbers\|platform\|records\|conversion\|interchange\)/' "$prefix/include/crd2f01"
compilers=(g++)
if command -v clang++ >/dev/null; then
    compilers+=(clang++)
fi
for compiler in "${compilers[@]}"; do
    cmake -S "$source/tests/consumer" -B "$work/$compiler" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/$compiler" >/dev/null
    out=$("$work/$compiler/consumer")
    [ "$out" = "    0.1000005312D+01 0.52918" ] || { echo "the consumer ($compiler) printed: $out"; exit 1; }
    "$work/$compiler/consumer" "$source/examples/benzene/F05" > "$work/F01.F05"
    cmp "$work/F01.F05" "$source/examples/benzene/expected.F01.F05"
    echo "built by $compiler with find_package(crd2f01) against $prefix: $out; benzene converted"
done
