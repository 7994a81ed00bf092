#!/usr/bin/env bash
# The manual page renders without a single warning.
set -euo pipefail
warnings=$(groff -man -ww -z "$1" 2>&1)
if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
fi
