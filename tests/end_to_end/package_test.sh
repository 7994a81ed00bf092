#!/usr/bin/env bash
# Makes the Debian packages from the build tree, checks them with lintian
# where it is installed, unpacks their contents into a scratch root and runs
# the installed program on an example; the manual pages, the copyright and
# changelog files, and in the plugin's package the plugin, must be there.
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
    bash-completion/completions/crd2f01 bash-completion/completions/xyz2f05; do
    test -f "$work/root/usr/share/$file" || { echo "missing: /usr/share/$file"; exit 1; }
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
