#!/usr/bin/env bash
# libcrd2f01.so.0 exports the C interface and nothing else: its soname is
# versioned, and its dynamic symbols are exactly the crd2f01_ calls of the
# package's symbols file, each under the version node CRD2F01_0 (no C++
# symbol of the layers or of the C++ library inside).
#   exports_test.sh LIBRARY SYMBOLS_FILE
set -euo pipefail
library="$1"
symbols="$2"
objdump -p "$library" | grep -Eq '^ *SONAME +libcrd2f01\.so\.0$' ||
    { echo "$library: soname: $(objdump -p "$library" | grep SONAME)"; exit 1; }
exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort)
listed=$(sed -n 's/^ \([^ ]*\) .*/\1/p' "$symbols" | sed 's/@CRD2F01_0$/@@CRD2F01_0/; s/^CRD2F01_0@@CRD2F01_0$/CRD2F01_0/' | sort)
if [ "$exported" != "$listed" ]; then
    echo "$library exports what the symbols file does not list, or the other way round:"
    diff <(echo "$listed") <(echo "$exported") || true
    exit 1
fi
if grep -v '^CRD2F01_0$' <<<"$exported" | grep -v '^crd2f01_[a-z0-9_]*@@CRD2F01_0$'; then
    echo "the symbols above are not the C interface's"
    exit 1
fi
echo "$library exports $(grep -c '^crd2f01_' <<<"$exported") crd2f01_ calls and nothing else"
