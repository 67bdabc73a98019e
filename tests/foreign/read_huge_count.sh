#!/bin/sh
# read_huge_count.sh: READ from a count is bounded by what the file can hold, and costs time in
# proportion to the count. 1. A count of 1,000,000,000 series for a file of a names line and five
# numbers fails at once (within 5 s) with error 3 naming the bound.
# 2. 100,000 series read from a line of 100,000 numbers take a few seconds at most (a cost
# growing with the square of the count took minutes): SER01 holds the first number and
# SER100000 the last.
# Usage: read_huge_count.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# The time in hundredths of a second.
now() {
    date +%s%N | cut -c1-12
}

printf 'A,B,C,D,E\n1,2,3,4,5\n' > f.csv
started=$(now)
printf 'CREATE U 5\nREAD f.csv 1000000000\n' | timeout -s KILL 60 "$zolvin" > huge.out 2> huge.err
rc=$?
took=$(($(now) - started))
[ "$rc" -ne 137 ] || fail "count 1000000000: still running after 60 s"
[ "$rc" -eq 1 ] || fail "count 1000000000: exit status $rc, expected 1"
[ "$took" -le 500 ] || fail "count 1000000000: ended after $took/100 s"
grep -qx "line 2: Illegal variable list 1000000000 series asked for, the file .*f.csv holds at most 21" \
    huge.err || fail "count 1000000000: $(cat huge.err)"

# 100,000 numbers 1 to 100,000 on one line.
awk 'BEGIN { for (i = 1; i <= 100000; i++) printf "%d%s", i, (i < 100000 ? "," : "\n") }' \
    > wide.csv
printf 'CREATE U 1\nREAD wide.csv 100000\nWRITE(D=C) last.csv SER01 SER100000\n' > wide.prg
started=$(now)
timeout -s KILL 120 "$zolvin" wide.prg > wide.out 2> wide.err
rc=$?
took=$(($(now) - started))
[ "$rc" -eq 0 ] || fail "100,000 series: exit status $rc: $(cat wide.err)"
[ "$took" -le 1000 ] || fail "100,000 series took $took/100 s"
printf 'SER01,SER100000\n1,100000\n' | cmp -s - last.csv || fail "100,000 series: $(cat last.csv)"
exit $status
