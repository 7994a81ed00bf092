#!/usr/bin/env bash
# A first release build, from scratch as README's first command makes it,
# prints no warning: every line of its configure and build log is free of
# "warning" (the compiler's, the linker's, CMake's).
#   release_build_log_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
# The release preset's own settings, in a folder of the test's.
if ! { cmake --preset release -B "$work/build" && cmake --build "$work/build" -j 4; } > "$work/log" 2>&1; then
    cat "$work/log"
    echo "the release build failed"
    exit 1
fi
if grep -i -n 'warning' "$work/log"; then
    echo "the release build's log above has warnings"
    exit 1
fi
echo "the release build printed no warning ($(wc -l < "$work/log") lines)"
