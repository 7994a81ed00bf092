#!/usr/bin/env bash
# Makes the Debian packages from the build tree, checks them with lintian
# where it is installed, unpacks their contents into a scratch root and runs
# the installed program on an example; the manual pages, the copyright and
# changelog files, README, the examples and docs/library.md, the libraries
# in the multiarch folder, and in the plugin's package the plugin, must be
# there.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/crd2f01_*.deb)
dpkg-deb -f "$deb" Package Version Description
if command -v lintian >/dev/null; then
    report=$(lintian --tag-display-limit 0 "$work"/package/*.deb 2>&1 | grep -v 'root privileges' || true)
    if [ -n "$report" ]; then
        echo "lintian: $report"
        exit 1
    fi
    echo "lintian finds nothing in $(cd "$work/package" && ls ./*.deb | tr '\n' ' ')"
fi
for package in "$work"/package/*.deb; do
    dpkg-deb -x "$package" "$work/root"
done
test -x "$work/root/usr/bin/crd2f01"
test -x "$work/root/usr/bin/xyz2f05"
for file in man/man1/crd2f01.1.gz man/man1/xyz2f05.1.gz doc/crd2f01/copyright doc/crd2f01/changelog.gz \
    doc/crd2f01/README.md.gz doc/crd2f01/examples/water/F05 doc/crd2f01/examples/water/expected.F01.F05 \
    doc/libcrd2f01-dev/library.md.gz doc/libcrd2f01-dev/examples/convert.f90 doc/libcrd2f01-0/copyright \
    bash-completion/completions/crd2f01 bash-completion/completions/xyz2f05; do
    test -f "$work/root/usr/share/$file" || { echo "missing: /usr/share/$file"; exit 1; }
done
# The documents as they are in the sources, compressed.
cmp <(gzip -dc "$work/root/usr/share/doc/crd2f01/README.md.gz") "$source/README.md"
cmp <(gzip -dc "$work/root/usr/share/doc/libcrd2f01-dev/library.md.gz") "$source/docs/library.md"
# The libraries in the multiarch folder, the shared one under its soname.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in libcrd2f01.so.0 libcrd2f01.so libcrd2f01_library.a pkgconfig/crd2f01.pc cmake/crd2f01/crd2f01Config.cmake; do
    test -e "$work/root/usr/lib/$multiarch/$file" || { echo "missing: /usr/lib/$multiarch/$file"; exit 1; }
done
if ls "$work"/package/crd2f01-openbabel_*.deb >/dev/null 2>&1; then
    find "$work/root/usr/lib" -path '*openbabel*' -name f05format.so | grep -q . || { echo "no plugin"; exit 1; }
    test -f "$work/root/usr/share/doc/crd2f01-openbabel/copyright"
fi

mkdir "$work/run"
cp "$source/examples/fullerene/F05" "$work/run/F05"
(cd "$work/run" && "$work/root/usr/bin/crd2f01")
cmp "$work/run/F01.F05" "$source/examples/fullerene/expected.F01.F05"
echo "installed crd2f01 converted the fullerene example"
