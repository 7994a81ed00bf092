#!/usr/bin/env bash
# No exception crosses the C interface: tests/library/convert.c, converting
# an example and writing and reading a molecule, is run again with each of
# its allocations failing in turn (tests/support/failing_malloc.cpp). Every
# run ends by itself: complete (0), with the run's own report of the
# failure (1), with a call's ENOMEM (3), or failing its own file handling
# (4); never killed (an uncaught exception aborts). ENOMEM must come at
# least once in each mode.
#   out_of_memory_test.sh PROGRAM FAILING_MALLOC SOURCE_DIR
set -euo pipefail
program="$1"
failing_malloc="$2"
source="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$source/examples/water/F05" "$work/F05"
cd "$work"
for mode in convert molecules; do
    arguments=()
    [ "$mode" = convert ] && arguments=(F05 F01.F05)
    CRD2F01_TEST_CALL_COUNT_FILE="$work/count" LD_PRELOAD="$failing_malloc" "$program" "${arguments[@]}" > /dev/null
    count=$(cat "$work/count")
    enomem=0
    for ((call = 1; call <= count; call++)); do
        status=0
        CRD2F01_TEST_FAILING_CALLS=$call LD_PRELOAD="$failing_malloc" "$program" "${arguments[@]}" \
            > out 2> /dev/null || status=$?
        case $status in
        0 | 1 | 4) ;;
        3)
            grep -Eq '^crd2f01_[a-z0-9_]+: failed: 12$' out ||
                { echo "$mode, allocation $call failing: status 3 with: $(cat out)"; exit 1; }
            enomem=$((enomem + 1))
            ;;
        *)
            echo "$mode, allocation $call of $count failing: the program ended with status $status"
            exit 1
            ;;
        esac
    done
    [ "$enomem" -gt 0 ] || { echo "$mode: no failing allocation of $count gave ENOMEM"; exit 1; }
    echo "$mode: each of $count allocations failed in turn; $enomem gave ENOMEM, none crashed"
done
