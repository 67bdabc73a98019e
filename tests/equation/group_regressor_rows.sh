#!/bin/sh
# group_regressor_rows.sh: a group among the regressors of LS and TSLS stands for its members in
# the output: one row per member, named as the member, and every per-coefficient member
# (@coefs, @stderrs, @tstats, @coefcov) as with the members written one by one; saved, loaded
# and estimated again, the equation gives the same table. A table of pairs: each side estimates
# E in a first process (table, members, SAVE) and a second process loads E, prints it, estimates
# it again by the same command and prints it again; the two sides' outputs must agree and each
# side's three tables must agree.
# The data fit y = 1 + 2 x1 - 3 x2 up to residuals e = (-1, 1, 0, 1, -1, 0) / 2 that are
# orthogonal to 1, x1 and x2, so the coefficients are exactly 1, 2, -3 (by hand, as is the rest
# of group_regressor_rows.out: SSR 1, s^2 = 1/3, the variances s^2 (X'X)^-1 = 173/468, 1/52,
# 35/156 give the standard errors 0.607995, 0.138675, 0.473665; mean of y 6.5, its S.D.
# sqrt(90.5 / 5) = 4.254409; DW 2.75 / 1; F (89.5 / 2) / (1 / 3) = 134.25).
# The table's date and time are written DATE and TIME. Group: equation.
# Usage: group_regressor_rows.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

data() {
    echo "create u 6"
    echo "series x1"
    echo "x1.fill 1, 2, 3, 4, 5, 6"
    echo "series x2"
    echo "x2.fill 0, 1, 1, 0, 1, 0"
    echo "series z1"
    echo "z1.fill 3, 1, 4, 1, 5, 9"
    echo "series z2"
    echo "z2.fill 2, 7, 1, 8, 2, 8"
    echo "series y"
    echo "y.fill 2.5, 2.5, 4, 9.5, 7.5, 13"
    echo "group g x1 x2"
    echo "group g2 x1 x2(-1)"
    echo "group gz z1 z2"
}

# The members of E with three coefficients, one a line.
members() {
    echo "= e.@ncoef"
    for i in 1 2 3; do
        echo "= e.@coefs($i)"
        echo "= e.@stderrs($i)"
        echo "= e.@tstats($i)"
        for j in 1 2 3; do
            echo "= e.@coefcov($i,$j)"
        done
    done
}

# Runs one side, the command COMMAND (an estimation without its name), into NAME.first (table
# and members) and NAME.second (loaded table, table estimated again).
# Usage: side NAME COMMAND
side() {
    { data; echo "equation e.$2"; echo "print e"; members; echo "save t"; } > "$1.cmds"
    "$zolvin" < "$1.cmds" > "$1.raw1" 2> "$1.err1"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$1 ($2): exit status $rc: $(cat "$1.err1")"
    [ -s "$1.err1" ] && fail "$1 ($2): errors: $(cat "$1.err1")"
    { echo "load t"; echo "print e"; echo "e.$2"; echo "print e"; } > "$1.load"
    "$zolvin" < "$1.load" > "$1.raw2" 2> "$1.err2"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$1 ($2): loading: exit status $rc: $(cat "$1.err2")"
    [ -s "$1.err2" ] && fail "$1 ($2): loading: errors: $(cat "$1.err2")"
    for part in 1 2; do
        sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' "$1.raw$part" > "$1.out$part"
    done
    # The second process shows the first one's table twice after the range lines.
    grep -v '^Scalar' "$1.out1" > "$1.table"
    { cat "$1.table"; sed '1,2d' "$1.table"; } > "$1.expected2"
    diff -u "$1.expected2" "$1.out2" || fail "$1 ($2): loaded or estimated again, the table differs"
}

# The pairs: a group and its members written one by one.
while IFS='|' read -r name grouped listed; do
    side "$name.group" "$grouped"
    side "$name.list" "$listed"
    diff -u "$name.list.out1" "$name.group.out1" || fail "$name: '$grouped' differs from '$listed'"
    diff -u "$name.list.out2" "$name.group.out2" ||
        fail "$name: loaded, '$grouped' differs from '$listed'"
done <<'PAIRS'
members|ls y c g|ls y c x1 x2
lagged|ls y c g2|ls y c x1 x2(-1)
first|ls y g c|ls y x1 x2 c
tsls|tsls y c g @ c z1 z2 x1|tsls y c x1 x2 @ c z1 z2 x1
instruments|tsls y c g @ c gz x1|tsls y c x1 x2 @ c gz x1
PAIRS

# The hand-checked table of LS Y C G.
grep -v '^Scalar' members.group.out1 > table.out
golden "$here/group_regressor_rows.out" | diff -u - table.out || fail "the table of LS Y C G differs"
exit $status
