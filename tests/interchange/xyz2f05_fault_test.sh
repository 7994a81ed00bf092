#!/usr/bin/env bash
# xyz2f05 under real faults: each read, write, open, test, sync, rename and
# close of a run failed in turn (strace's injection), the keyboard
# interrupt at each system call, a file-size limit, a full file system,
# an interrupt while the input waits at its open and in a read, and no
# memory. After every one: the failure told with the file and the
# system's reason, the older F05 whole (or the new one, whole, where the
# run got that far), and nothing left beside it.
#   xyz2f05_fault_test.sh XYZ2F05 [FAILING_MALLOC]
set -euo pipefail
xyz2f05="$1"
failing_malloc="${2:-}"
work="$(mktemp -d)"
mounted=""
cleanup() {
    exec 3>&- || true
    [ -z "$mounted" ] || umount "$mounted"
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() {
    echo "$1"
    exit 1
}

# The input: a first frame of 999 atoms (an F05 of some 80 KB, more than
# one write or a pipe takes), then frames enough for several reads.
{
    echo 999
    echo many
    for i in $(seq 999); do echo "C $i.5 -$i.25 0.125"; done
} > many.xyz
{
    cat many.xyz
    awk 'BEGIN { for (i = 0; i < 20000; i++) printf "2\nframe %d\nH 0 0 0\nH 0 0 0.74\n", i }'
} > frames.xyz
printf '1\nolder\nHe 0 0 0\n' > older.xyz
"$xyz2f05" older.xyz older.f05
mkdir run logs
(cd run && "$xyz2f05" ../frames.xyz ../newer.f05 2> /dev/null)

# Runs `xyz2f05 INPUT old.f05` in run/ after PREFIX (a command put in
# front); the status in $status, standard error in logs/err.
attempt() {
    local input=$1
    shift
    rm -rf run
    mkdir run
    cp older.f05 run/old.f05
    set +e
    (cd run && "$@" "$xyz2f05" "../$input" old.f05 2> ../logs/err)
    status=$?
    set -e
}
# What holds after every fault: no file beside old.f05, which is the older
# F05 or, only when the run went through, the new one.
whole_afterwards() {
    local what=$1
    [ "$(ls -A run)" = old.f05 ] || fail "$what: files afterwards: $(ls -A run | tr '\n' ' ')"
    if cmp -s older.f05 run/old.f05; then
        return 1 # the older F05 is as it was
    fi
    cmp -s newer.f05 run/old.f05 || fail "$what: old.f05 is neither the older F05 nor the new one"
    return 0
}

# Every call of each kind failed in turn, as the system fails it. A fault
# in the dynamic loader stops the program before it starts (127); one in
# the input's close after reading harms nothing, and the run goes through.
faults=0
for fault in read:EIO write:EIO write:ENOSPC openat:EACCES openat:EMFILE newfstatat:EIO faccessat2:EIO \
    fchmod:EPERM fsync:EIO close:EIO rename:EXDEV; do
    call=${fault%%:*}
    error=${fault#*:}
    attempt frames.xyz strace -o ../logs/trace -e trace="$call"
    calls=$(grep -c "^$call(" logs/trace || true)
    [ "$calls" -gt 0 ] || fail "xyz2f05 makes no $call call"
    for n in $(seq "$calls"); do
        what="$call failing with $error at call $n"
        attempt frames.xyz strace -o /dev/null -e trace="$call" -e inject="$call:error=$error:when=$n"
        faults=$((faults + 1))
        if whole_afterwards "$what"; then
            [ "$status" -eq 0 ] || fail "$what: status $status, and old.f05 replaced"
            continue
        fi
        case $status in
        127) grep -q 'error while loading shared libraries' logs/err || fail "$what: 127 and $(cat logs/err)" ;;
        1) grep -q "^xyz2f05: .*: [a-z ]*: " logs/err || fail "$what: said $(cat logs/err)" ;;
        *) fail "$what: status $status" ;;
        esac
        # The system's reason in its own words, where the program tells it.
        if [ "$status" -eq 1 ]; then
            case $error in
            EIO) grep -q 'Input/output error' logs/err || fail "$what: said $(cat logs/err)" ;;
            ENOSPC) grep -q 'No space left on device' logs/err || fail "$what: said $(cat logs/err)" ;;
            EACCES) grep -q 'Permission denied' logs/err || fail "$what: said $(cat logs/err)" ;;
            EMFILE) grep -q 'Too many open files' logs/err || fail "$what: said $(cat logs/err)" ;;
            EXDEV) grep -q 'ross-device link' logs/err || fail "$what: said $(cat logs/err)" ;;
            *) ;;
            esac
        fi
    done
done

# The keyboard interrupt and SIGTERM at each system call, every call of
# each kind in turn: the run ends by the signal, leaving the older F05
# whole, or the new one where the rename was made.
attempt frames.xyz strace -o ../logs/trace
for signal in INT:130 TERM:143; do
    killed=${signal#*:}
    signal=${signal%:*}
    for call in $(sed -n 's/^\([a-z_0-9]*\)(.*/\1/p' logs/trace | sort -u); do
        [ "$call" != exit_group ] || continue
        for n in $(seq "$(grep -c "^$call(" logs/trace)"); do
            what="SIG$signal at $call call $n"
            attempt frames.xyz strace -o /dev/null -e trace="$call" -e inject="$call:signal=$signal:when=$n"
            faults=$((faults + 1))
            if whole_afterwards "$what"; then
                [ "$status" -eq "$killed" ] || [ "$status" -eq 0 ] || fail "$what: status $status"
            else
                [ "$status" -eq "$killed" ] || fail "$what: status $status, and the older F05 kept"
            fi
        done
    done
done
[ "$(grep -c '^rename(' logs/trace)" -eq 1 ] || fail "no rename in the run's calls"

# A limit on the file's size: SIGXFSZ is no end, the write's error is told.
# (Standard error through a pipe: the limit applies to it too.)
set +e
(cd run && cp ../older.f05 old.f05 && prlimit --fsize=10000 "$xyz2f05" ../many.xyz old.f05 2>&1 | cat > ../logs/err)
set -e
whole_afterwards "a file-size limit" && fail "a file-size limit: old.f05 replaced"
[ "$(cat logs/err)" = 'xyz2f05: old.f05: write: File too large; the older file stays as it was' ] ||
    fail "a file-size limit said: $(cat logs/err)"

# A full file system, where the older F05 lies.
if [ "$(id -u)" -eq 0 ] && mkdir full && mount -t tmpfs -o size=64k tmpfs full; then
    mounted="$work/full"
    cp older.f05 full/old.f05
    cat /dev/zero > full/filler 2> /dev/null || true
    set +e
    "$xyz2f05" many.xyz full/old.f05 2> logs/err
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "a full file system: status $status"
    [ "$(cat logs/err)" = 'xyz2f05: full/old.f05: write: No space left on device; the older file stays as it was' ] ||
        fail "a full file system said: $(cat logs/err)"
    cmp -s older.f05 full/old.f05 || fail "a full file system: old.f05 changed"
    [ "$(ls -A full | tr '\n' ' ')" = "filler old.f05 " ] || fail "a full file system: files $(ls -A full)"
    umount full
    mounted=""
else
    echo "no tmpfs could be mounted: the full file system is left out"
fi

# The older F05's owner and group, which the new file needs root to get,
# refused by the system: at the first call (owner and group) the group
# alone is kept, at every call neither. The run goes through, and says
# what the file has now.
if [ "$(id -u)" -eq 0 ]; then
    for refused in 1:0:65534 1+:0:0; do
        when=${refused%%:*}
        after=${refused#*:}
        rm -rf run
        mkdir run
        cp older.f05 run/old.f05
        chown 65534:65534 run/old.f05
        mode=$(stat -c %a run/old.f05)
        set +e
        (cd run && strace -o /dev/null -e trace=fchown -e inject=fchown:error=EPERM:when="$when" \
            "$xyz2f05" ../frames.xyz old.f05 2> ../logs/err)
        status=$?
        set -e
        what="fchown failing at call $when"
        faults=$((faults + 1))
        whole_afterwards "$what" && [ "$status" -eq 0 ] || fail "$what: status $status, old.f05 not replaced"
        [ "$(stat -c %u:%g run/old.f05)" = "$after" ] || fail "$what: old.f05 is $(stat -c %u:%g run/old.f05)"
        # After the line on the frames left out, which every run says.
        [ "$(wc -l < logs/err)" -eq 2 ] &&
            [ "$(tail -n 1 logs/err)" = "xyz2f05: old.f05: owner and group $after (mode $mode), not the older file's 65534:65534: Operation not permitted" ] ||
            fail "$what said: $(cat logs/err)"
    done
fi

# The interrupt while the input waits: at its open (a FIFO without a
# writer), then in a read (a FIFO this test holds open, half a frame in
# it), with SIGTERM and SIGHUP there too.
wait_in() { # pid, the kernel functions it may wait in
    local pid=$1 functions=$2 tries=0
    until grep -qE "^($functions)\$" "/proc/$pid/wchan" 2> /dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 20000 ] || fail "xyz2f05 never waited in $functions: $(cat "/proc/$pid/wchan")"
    done
}
for place in open:INT read:INT read:TERM read:HUP; do
    signal=${place#*:}
    place=${place%:*}
    rm -rf run
    mkdir run
    cp older.f05 run/old.f05
    mkfifo logs/in.fifo
    if [ "$place" = read ]; then
        exec 3<> logs/in.fifo
        printf '2\nhalf\nH 0 0 0\n' >&3
    fi
    (cd run && exec "$xyz2f05" ../logs/in.fifo old.f05 2> ../logs/err) &
    pid=$!
    wait_in "$pid" "$([ "$place" = open ] && echo 'fifo_open|wait_for_partner' || echo 'pipe_read|anon_pipe_read')"
    kill -"$signal" "$pid"
    set +e
    wait "$pid"
    status=$?
    set -e
    [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal in the input's $place: status $status"
    told=$([ "$signal" = INT ] && echo interrupted || echo "stopped by SIG$signal")
    [ "$(cat logs/err)" = "xyz2f05: ../logs/in.fifo: $told" ] ||
        fail "SIG$signal in the input's $place said: $(cat logs/err)"
    whole_afterwards "an interrupt in the input's $place" && fail "an interrupt in the $place replaced old.f05"
    exec 3>&-
    rm logs/in.fifo
done

# The interrupt while the F05 waits for a reader that reads nothing: on
# standard output (by default and as -) and through /dev/stdout, a FIFO
# that this test holds open at both ends, so that no open waits and nothing
# is read before the run ends. The run stops at once, saying so, and what
# reached the FIFO is the F05's start.
taken_or_ended() { # pid, what is tested: fails as soon as the signal is taken and the write waits on
    local pid=$1 tries=0
    while [ -e "/proc/$pid" ] && [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$pid/stat" 2> /dev/null)" != Z ]; do
        if ! grep -qE '^(SigPnd|ShdPnd):.*[1-9a-f]' "/proc/$pid/status" 2> /dev/null &&
            grep -qE '^(pipe_write|anon_pipe_write)$' "/proc/$pid/wchan" 2> /dev/null; then
            kill -KILL "$pid"
            fail "$2: the signal was taken, and the write waits on"
        fi
        tries=$((tries + 1))
        [ "$tries" -lt 20000 ] || fail "$2: the run never ended"
    done
}
"$xyz2f05" many.xyz > logs/whole.f05
for output in default - /dev/stdout; do
    for signal in INT TERM HUP; do
        mkfifo logs/out.fifo
        exec 4<> logs/out.fifo 5< logs/out.fifo
        if [ "$output" = default ]; then
            "$xyz2f05" many.xyz > logs/out.fifo 2> logs/err &
        else
            "$xyz2f05" many.xyz "$output" > logs/out.fifo 2> logs/err &
        fi
        pid=$!
        what="SIG$signal while the F05 waits on $output"
        wait_in "$pid" 'pipe_write|anon_pipe_write'
        kill -"$signal" "$pid"
        taken_or_ended "$pid" "$what"
        set +e
        wait "$pid"
        status=$?
        set -e
        exec 4>&-
        cat <&5 > logs/got
        exec 5<&-
        rm logs/out.fifo
        [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "$what: status $status"
        told=$([ "$signal" = INT ] && echo interrupted || echo "stopped by SIG$signal")
        name=$([ "$output" = /dev/stdout ] && echo /dev/stdout || echo 'standard output')
        [ "$(cat logs/err)" = "xyz2f05: $name: $told" ] || fail "$what said: $(cat logs/err)"
        size=$(stat -c %s logs/got)
        [ "$size" -gt 0 ] && [ "$size" -lt "$(stat -c %s logs/whole.f05)" ] &&
            cmp -s logs/got <(head -c "$size" logs/whole.f05) ||
            fail "$what: the FIFO got $size bytes, not the F05's start"
    done
done

# No memory, at every allocation of a run in turn, by the preloaded
# allocator: each call alone and with the next one, whatever buffer it is
# for. A run goes through with the very F05 of a run without faults, or
# fails with one line saying so and leaves the older F05 whole; each of
# the two failures (the line buffer, the molecule) is met.
if [ -n "$failing_malloc" ]; then
    printf '3\nwater\nO 0 0 0.119\nH 0 0.763 -0.477\nH 0 -0.763 -0.477\n' > water.xyz
    attempt water.xyz env LD_PRELOAD="$failing_malloc" CRD2F01_TEST_CALL_COUNT_FILE="$work/logs/calls"
    [ "$status" -eq 0 ] || fail "water.xyz under the preloaded allocator: status $status"
    cp run/old.f05 water.f05
    calls=$(cat logs/calls)
    [ "$calls" -gt 0 ] || fail "no allocation counted"
    line_buffer=no
    molecule=no
    for first in $(seq "$calls"); do
        for failing in "$first" "$first,$((first + 1))"; do
            [ "${failing#*,}" -le "$calls" ] || continue
            what="allocations $failing of $calls failing"
            attempt water.xyz env LD_PRELOAD="$failing_malloc" CRD2F01_TEST_FAILING_CALLS="$failing"
            [ "$(ls -A run)" = old.f05 ] || fail "$what: files afterwards: $(ls -A run | tr '\n' ' ')"
            if [ "$status" -eq 0 ]; then
                cmp -s water.f05 run/old.f05 || fail "$what: went through with another F05"
                [ ! -s logs/err ] || fail "$what: went through and said: $(cat logs/err)"
                continue
            fi
            [ "$status" -eq 1 ] || fail "$what: status $status"
            cmp -s older.f05 run/old.f05 || fail "$what: old.f05 replaced"
            case $(cat logs/err) in
            'xyz2f05: ../water.xyz: open: no memory for the line buffer') line_buffer=yes ;;
            'xyz2f05: no memory for the molecule and its F05') molecule=yes ;;
            *) fail "$what said: $(cat logs/err)" ;;
            esac
        done
    done
    [ "$line_buffer" = yes ] || fail "no failing allocation was the line buffer's"
    [ "$molecule" = yes ] || fail "no failing allocation was the molecule's"
fi
echo "the older F05 stayed whole after each of $faults faults and the limits, interrupts and memory failures"
