#!/bin/sh
# individual_files.sh: individual files of STORE(I) and FETCH(I). An undated series is written
# with the numbers of its first and last valued observation and reads back whole; a .DB file
# whose values outrun or fall short of its dates is refused; every class STORE(I) writes
# (equation, matrix, scalar, group) is found again by FETCH(I) under its bare name. Expected
# values are written by hand from the commands. Usage: individual_files.sh ZOLVIN
# ctest timeout: 300
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# 1. x = 100 ... 109 on an undated workfile of 10, its first three observations NA: the file
# names observations 4 to 10 and holds their 7 values.
"$zolvin" -e 'create u 10' -e 'genr x = 100 + @trend' -e 'smpl 1 3' -e 'genr x = na' \
    -e 'smpl @all' -e 'store(i) x' > store.out 2>&1 || fail "store(i) x: $(cat store.out)"
expected=$(printf '4\n10\n'; seq 103 109)
[ "$(tail -n +2 X.db)" = "$expected" ] || fail "X.db: $(cat X.db)"
# Fetched into a new workfile: NA, NA, NA, 103, ..., 109 (7 values, the first 103).
"$zolvin" -e 'create u 10' -e 'fetch(i) x' -e 'scalar valued = @obs(x)' \
    -e 'scalar first = @min(x)' -e 'genr gap = @abs(x - 100 - @trend)' -e 'scalar off = @sum(gap)' \
    -e 'show valued' -e 'show first' -e 'show off' > fetch.out 2>&1 || fail "fetch(i) x: $(cat fetch.out)"
grep -q '^Scalar VALUED = 7$' fetch.out || fail "valued observations: $(cat fetch.out)"
grep -q '^Scalar FIRST = 103$' fetch.out || fail "first value: $(cat fetch.out)"
grep -q '^Scalar OFF = 0$' fetch.out || fail "values differ: $(cat fetch.out)"

# 2. Values against dates: one value too many (error 47) and one too few (error 49) are
# refused, nothing fetched; blank lines after the last value are allowed.
printf '"cLast updated: unknown"\n1\n3\n1\n2\n3\n4\n' > LONG.db
printf '"cLast updated: unknown"\n-1\n1990\n1992\n1\n2\n' > SHORT.db
printf '"cLast updated: unknown"\n-1\n1990\n1991\n1\n2\n\n\n' > BLANK.db
for name in long short; do
    "$zolvin" -e 'create u 10' -e "fetch(i) $name" > "$name.out" 2> "$name.err" &&
        fail "fetch(i) $name succeeded: $(cat "$name.out")"
done
grep -q 'LONG.db Error reading file - the dates name 3 values, the file holds more' long.err ||
    fail "too many values: $(cat long.err)"
grep -q 'Unexpected end of file' short.err || fail "too few values: $(cat short.err)"
"$zolvin" -e 'create a 1990 1991' -e 'fetch(i) blank' -e 'scalar s = @sum(blank)' \
    -e 'show s' > blank.out 2>&1 || fail "blank lines: $(cat blank.out)"
grep -q '^Scalar S = 3$' blank.out || fail "blank lines: $(cat blank.out)"

# 3. Each class under the extension of its class, found again by its bare name: y = 2x + 1
# exactly, so the equation's slope is 2; M1(1,1) = 5; S1 = 3; G1 holds X and Y.
"$zolvin" -e 'create u 20' -e 'genr x = @trend' -e 'genr y = 2*x + 1' \
    -e 'equation e1.ls y c x' -e 'matrix(2,2) m1' -e 'm1(1,1) = 5' -e 'scalar s1 = 3' \
    -e 'group g1 x y' -e 'store(i) e1 m1 s1 g1' > classes.out 2>&1 ||
    fail "store(i) of each class: $(cat classes.out)"
[ "$(ls E1.* M1.* S1.* G1.* | tr '\n' ' ')" = "E1.dbe G1.dbr M1.dbm S1.dbo " ] ||
    fail "files: $(ls)"
"$zolvin" -e 'create u 20' -e 'fetch(i) e1 m1 s1 g1' -e 'scalar b = @round(e1.@coef(2))' \
    -e 'scalar m = m1(1,1)' -e 'scalar n = g1.@count' -e 'show b' -e 'show m' -e 'show s1' \
    -e 'show n' > found.out 2>&1 || fail "fetch(i) of each class: $(cat found.out)"
for line in 'Scalar B = 2' 'Scalar M = 5' 'Scalar S1 = 3' 'Scalar N = 2'; do
    grep -qx "$line" found.out || fail "fetched: expected '$line' in $(cat found.out)"
done

exit $status
