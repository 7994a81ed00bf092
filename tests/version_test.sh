#!/usr/bin/env bash
# The version stands once, in CMakeLists.txt's project(); the program says
# it, and every text that repeats it for a reader (the manual, README's
# install command, the C header, the library's guide, the changelog) must
# say the same, so that a release cannot ship with an older number in it.
#   tests/version_test.sh SOURCE_DIR CRD2F01
set -euo pipefail
source=$1
program=$2
version=$("$program" --version | sed -n '1s/^crd2f01 //p')
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "crd2f01 --version says '$version'"; exit 1; }
status=0
expect() { # FILE PATTERN: every match of PATTERN in FILE names $version
    local file=$1 pattern=$2 found
    found=$(grep -oE "$pattern" "$source/$file" | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | sort -u)
    if [ "$found" != "$version" ]; then
        echo "$file: '$pattern' gives '${found//$'\n'/ }', not $version"
        status=1
    fi
}
expect docs/crd2f01.1 '"crd2f01 [0-9]+\.[0-9]+\.[0-9]+"'
expect README.md '_[0-9]+\.[0-9]+\.[0-9]+_amd64\.deb'
expect crd2f01/crd2f01.h '\("[0-9]+\.[0-9]+\.[0-9]+"\)'
expect docs/library.md '`"[0-9]+\.[0-9]+\.[0-9]+"`'
grep -q "^## \[$version\] - " "$source/CHANGELOG.md" || { echo "CHANGELOG.md has no entry for $version"; status=1; }
exit $status
