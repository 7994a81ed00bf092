#!/usr/bin/env bash
# Installs the library face of a build into a scratch prefix, then builds
# and runs a small program of someone else's against it with find_package.
#   consumer_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --component development >/dev/null
test -f "$work/prefix/include/crd2f01/records/field_reader.hpp"
! grep -rn '#include "\(numbers\|platform\|records\|conversion\|interchange\)/' "$work/prefix/include"
cmake -S "$source/tests/consumer" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
out=$("$work/build/consumer")
[ "$out" = "    0.1000005312D+01 0.52918" ] || { echo "the consumer printed: $out"; exit 1; }
echo "a program built with find_package(crd2f01) against the installed layers: $out"
