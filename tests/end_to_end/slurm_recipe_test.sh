#!/usr/bin/env bash
# README's Slurm recipe, copied out of README, on a cluster of one node
# started for it: 3000 directories, two of them with a bad F05, give every
# good result byte for byte and the two failures, and only they, in
# failed.txt; the failed ones alone are converted again; a task that never
# ends has its whole chunk listed; a million directories fit in the array
# Slurm allows by default.
#   slurm_recipe_test.sh CRD2F01 SOURCE_DIR
set -euo pipefail
crd2f01=$(realpath "$1")
source_dir=$(realpath "$2")
. "$source_dir/tests/support/one_node_slurm.sh"
. "$source_dir/tests/support/readme_recipe.sh"
readme=$source_dir/README.md

if [ -z "${ONE_NODE_SLURM_INSIDE:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    status=0
    WORK=$work one_node_slurm_enter "$0" "$@" || status=$?
    exit "$status"
fi

# The first process of the namespace: a signal ends it, and with it
# every daemon and job.
trap 'exit 130' INT
trap 'exit 143' TERM
fail() {
    echo "$1"
    exit 1
}
cd "$WORK"
one_node_slurm_start "$WORK/slurm" 8
export PATH="$(dirname "$crd2f01"):$PATH"

readme_recipe "$readme" 'find "$PWD"' > submit.sh
readme_recipe "$readme" 'SLURM_ARRAY_TASK_ID' > convert.sh
readme_recipe "$readme" 'for chunk in' > collect.sh
readme_recipe "$readme" 'cut -d' > again.sh
sed -n '/^mkdir chunks/,$p' submit.sh > resubmit.sh
[ -s resubmit.sh ] || fail "README's submission has no 'mkdir chunks' line"

examples=(water benzene fullerene nanotube)
declare -A f05 sum
for e in "${examples[@]}"; do
    IFS= read -r -d '' "f05[$e]" < "$source_dir/examples/$e/F05" || true
    sum[$e]=$(md5sum < "$source_dir/examples/$e/expected.F01.F05" | cut -d ' ' -f 1)
done

# study/ holds 3000 directories in 30 groups, one of them with a blank in
# its name; expected.md5 lists the good ones' results.
mkdir study
cp convert.sh collect.sh study/
declare -a dirs
for i in $(seq 0 2999); do
    dirs[i]="$WORK/study/group $((i % 30))/molecule-$i"
done
printf '%s\0' "${dirs[@]}" | xargs -0 mkdir -p
for i in "${!dirs[@]}"; do
    e=${examples[i % 4]}
    printf '%s' "${f05[$e]}" > "${dirs[i]}/F05"
    printf '%s  %s\n' "${sum[$e]}" "${dirs[i]}/F01.F05"
done > expected.md5
letter=${dirs[17]}
no_marker=${dirs[2900]}
printf '%s' "${f05[water]/0.2253725265D+00/0.22537O5265D+00}" > "$letter/F05"
printf '%s' "${f05[water]}" | head -n 5 > "$no_marker/F05"
grep -v -F -e "$letter/" -e "$no_marker/" expected.md5 > good.md5

(cd study && bash -e ../submit.sh > /dev/null)
one_node_slurm_wait
cd study
md5sum -c --quiet ../good.md5 || fail "a good directory's F01.F05 is not the expected one"
[ "$(sort failed.txt)" = "$(printf '1 %s\n' "$letter" "$no_marker" | sort)" ] ||
    fail "failed.txt is not the two bad directories: $(cat failed.txt)"
grep -q -F "$letter/F05:7: columns 41-60" chunks/*.log || fail "the tasks' logs miss why $letter failed"
[ -f chunks/0003.failed ] && [ ! -e chunks/0004 ] || fail "not three chunks of 1000, each task ended: $(ls chunks)"

# Mended, the two alone are converted again: a good result that another
# run would rewrite stays as it is.
printf '%s' "${f05[water]}" | tee "$letter/F05" > "$no_marker/F05"
echo untouched > "${dirs[5]}/F01.F05"
bash -e ../again.sh
[ "$(wc -l < dirs.txt)" -eq 2 ] || fail "the resubmission's list is not the two failed: $(cat dirs.txt)"
bash -e ../resubmit.sh > /dev/null
one_node_slurm_wait
[ -f failed.txt ] && [ ! -s failed.txt ] || fail "failures after mending: $(cat failed.txt)"
cmp -s "$letter/F01.F05" "$source_dir/examples/water/expected.F01.F05" &&
    cmp -s "$no_marker/F01.F05" "$source_dir/examples/water/expected.F01.F05" ||
    fail "a mended directory's F01.F05 is not the expected one"
[ "$(cat "${dirs[5]}/F01.F05")" = untouched ] || fail "a directory that did not fail was converted again"
cd "$WORK"

# 1001 directories: the task of the second chunk never ends and is
# cancelled; its directory is listed after "-", the first chunk's not at
# all. The crd2f01 of this run tells through a FIFO when it has reached
# the last directory, and waits there for good.
mkdir -p stuck/shim stuck/study
for i in $(seq 0 1000); do
    mkdir "stuck/study/molecule-$i"
    printf '%s' "${f05[water]}" > "stuck/study/molecule-$i/F05"
done
cp convert.sh collect.sh stuck/study/
mkfifo stuck/reached stuck/never
cat > stuck/shim/crd2f01 <<SHIM
#!/bin/sh
if [ "\$1" = "\$(tail -n 1 "$WORK/stuck/study/dirs.txt")/F05" ]; then
    echo > "$WORK/stuck/reached"
    read -r line < "$WORK/stuck/never"
fi
exec "$crd2f01" "\$@"
SHIM
chmod +x stuck/shim/crd2f01
(cd stuck/study && PATH="$WORK/stuck/shim:$PATH" bash -e ../../submit.sh > /dev/null)
read -r < stuck/reached
scancel "$(squeue -h -n convert.sh -o %F | head -n 1)_2"
one_node_slurm_wait
[ "$(cat stuck/study/failed.txt)" = "- $(tail -n 1 stuck/study/dirs.txt)" ] ||
    fail "the cancelled task's directory is not listed alone after '-': $(cat stuck/study/failed.txt)"

# A million directories: the array Slurm is given, held and then
# cancelled, stays within the default MaxArraySize.
mkdir -p million/shim
real_sbatch=$(command -v sbatch)
printf '#!/bin/sh\nexec %s --hold "$@"\n' "$real_sbatch" > million/shim/sbatch
chmod +x million/shim/sbatch
seq -f "$WORK/million/molecule-%.0f" 1000000 > million/dirs.txt
cp convert.sh collect.sh million/
(cd million && PATH="$WORK/million/shim:$PATH" bash -e ../resubmit.sh > /dev/null) ||
    fail "Slurm refuses the array for a million directories"
array=$(squeue -h -n convert.sh -o %F | head -n 1)
scontrol show job "$array" | grep -q 'ArrayTaskId=1-1000 ' ||
    fail "the million's array is not 1-1000: $(scontrol show job "$array" | grep ArrayTaskId)"
scancel "$array"
scancel -n collect.sh
echo "README's Slurm recipe converts, lists its failures and converts them again"
