#!/usr/bin/env bash
# One of README's recipes for many directories, copied out of README, on
# twelve directories, two of them with a bad F05 and one with a blank in
# its name: every good result byte for byte, and the two failures, and
# only they, listed as the recipe promises.
#   many_directories_test.sh RECIPE CRD2F01 SOURCE_DIR
# RECIPE is loop (stops at the first failure), find, xargs, parallel or
# python (convert_many in one process; PYTHON and PYTHONPATH give it).
set -euo pipefail
recipe=$1
crd2f01=$(realpath "$2")
source_dir=$(realpath "$3")
. "$source_dir/tests/support/readme_recipe.sh"
readme=$source_dir/README.md
fail() {
    echo "$recipe: $1"
    exit 1
}
case $recipe in
loop) pattern='for f in' ;;
find) pattern='-execdir' ;;
xargs) pattern='xargs -0' ;;
python) pattern='convert_many' ;;
parallel)
    pattern='| parallel'
    if ! command -v parallel > /dev/null; then
        echo "skipped: no GNU parallel (.ci/install-deps all installs it)"
        exit 77
    fi
    ;;
*) fail "no such recipe" ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
readme_recipe "$readme" "$pattern" > "$work/recipe.sh"
mkdir "$work/bin" "$work/study"
ln -s "$crd2f01" "$work/bin/crd2f01"
export PATH="$work/bin:$PATH"
cd "$work/study"

water=$source_dir/examples/water
benzene=$source_dir/examples/benzene
names=(m01 m02 m03 'm04 with blank' m05 m06 m07 m08 m09 m10 m11 m12)
for i in "${!names[@]}"; do
    mkdir "${names[i]}"
    if ((i % 2)); then cp "$benzene/F05" "${names[i]}/"; else cp "$water/F05" "${names[i]}/"; fi
done
sed 's/0.2253725265D+00/0.22537O5265D+00/' "$water/F05" > m05/F05
head -n 5 "$water/F05" > m09/F05
echo older > m10/F01.F05 # replaced by the new result

if [ "$recipe" = python ]; then
    "${PYTHON:-python3}" ../recipe.sh > ../out.txt 2> ../err.txt || fail "ended with status $?: $(cat ../err.txt)"
else
    bash -e ../recipe.sh > ../out.txt 2> ../err.txt || fail "ended with status $?: $(cat ../err.txt)"
fi
good() { # the directories whose F01.F05 must be their example's
    local i
    for i in "$@"; do
        [ "${names[i]}" = m05 ] || [ "${names[i]}" = m09 ] && continue
        if ((i % 2)); then
            cmp -s "${names[i]}/F01.F05" "$benzene/expected.F01.F05"
        else
            cmp -s "${names[i]}/F01.F05" "$water/expected.F01.F05"
        fi || fail "${names[i]}/F01.F05 is not the expected one"
    done
}
case $recipe in
loop)
    good 0 1 2 3
    [ "$(grep "^failed: " ../out.txt)" = "failed: m05/F05" ] || fail "not the first failure alone: $(cat ../out.txt)"
    [ ! -e m06/F01.F05 ] || fail "went on after the first failure"
    ;;
find)
    good "${!names[@]}"
    [ "$(grep "^failed: " ../out.txt | sort)" = "$(printf "failed: %s\n" "$PWD/m05" "$PWD/m09")" ] ||
        fail "not the two failures: $(cat ../out.txt)"
    grep -q -F "crd2f01: $PWD/m05/F05:7: columns 41-60" ../err.txt || fail "standard error misses why m05 failed"
    ! grep -v -F "crd2f01: $PWD/m" ../err.txt || fail "a line on standard error without its directory"
    ;;
xargs | parallel | python)
    good "${!names[@]}"
    [ "$(sort failed.txt)" = "$(printf '1 %s\n' ./m05 ./m09)" ] ||
        fail "failed.txt is not the two failures: $(cat failed.txt)"
    grep -q -F './m05/F05:7: columns 41-60' ../err.txt || fail "standard error misses why m05 failed"
    grep -q -F './m09/F05: no marker record' ../err.txt || fail "standard error misses why m09 failed"
    ;;
esac
case $recipe in
python)
    [ -z "$(find . -name '*.part')" ] || fail "a part is left: $(find . -name '*.part')"
    # Again, m09's F05 now empty: its run writes nothing, so its older
    # F01.F05 stays.
    : > m09/F05
    echo older > m09/F01.F05
    "${PYTHON:-python3}" ../recipe.sh > ../out.txt 2> ../err.txt || fail "ended with status $?: $(cat ../err.txt)"
    [ "$(cat m09/F01.F05)" = older ] || fail "the older result of a run that wrote nothing is gone"
    [ "$(sort failed.txt)" = "$(printf '1 %s\n' ./m05 ./m09)" ] || fail "not the two failures: $(cat failed.txt)"
    good "${!names[@]}"
    ;;
esac
echo "$recipe: README's recipe converts the good and lists the bad"
