#!/usr/bin/env bash
# Every manual page renders without a single warning.
set -euo pipefail
for page in "$@"; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$page: $warnings"
        exit 1
    fi
done
