#!/usr/bin/env bash
# Makes the Debian package from the build tree, unpacks its contents into a
# scratch root, and runs the installed program on an example; the manual
# page must be in the package too.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/crd2f01_*.deb)
dpkg-deb -f "$deb" Package Version Description
dpkg-deb -x "$deb" "$work/root"
test -x "$work/root/usr/bin/crd2f01"
test -f "$work/root/usr/share/man/man1/crd2f01.1"

mkdir "$work/run"
cp "$source/examples/fullerene/F05" "$work/run/F05"
(cd "$work/run" && "$work/root/usr/bin/crd2f01")
cmp "$work/run/F01.F05" "$source/examples/fullerene/expected.F01.F05"
echo "installed crd2f01 converted the fullerene example"
