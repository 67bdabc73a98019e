#!/bin/sh
# read_huge_count.sh: READ from a count is bounded by what the file can hold, and costs time in
# proportion to the count. 1. A count of 1,000,000,000 series for a file of a names line and five
# numbers fails before any series is made, with error 3 naming the bound (a run that made them
# one by one would still be running when the minute's limit kills it).
# 2. 100,000 series read from a line of 100,000 numbers end well within two minutes, however
# loaded the machine (a cost growing with the square of the count took many minutes): SER01
# holds the first number and SER100000 the last. The speed itself is measured by the READ
# benchmark, not here.
# Usage: read_huge_count.sh ZOLVIN
# ctest timeout: 300
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

printf 'A,B,C,D,E\n1,2,3,4,5\n' > f.csv
printf 'CREATE U 5\nREAD f.csv 1000000000\n' | timeout -s KILL 60 "$zolvin" > huge.out 2> huge.err
rc=$?
[ "$rc" -ne 137 ] || fail "count 1000000000: still running after 60 s"
[ "$rc" -eq 1 ] || fail "count 1000000000: exit status $rc, expected 1"
grep -qx "line 2: Illegal variable list 1000000000 series asked for, the file .*f.csv holds at most 21" \
    huge.err || fail "count 1000000000: $(cat huge.err)"

# 100,000 numbers 1 to 100,000 on one line.
awk 'BEGIN { for (i = 1; i <= 100000; i++) printf "%d%s", i, (i < 100000 ? "," : "\n") }' \
    > wide.csv
printf 'CREATE U 1\nREAD wide.csv 100000\nWRITE(D=C) last.csv SER01 SER100000\n' > wide.prg
timeout -s KILL 120 "$zolvin" wide.prg > wide.out 2> wide.err
rc=$?
[ "$rc" -ne 137 ] || fail "100,000 series: still running after 120 s"
[ "$rc" -eq 0 ] || fail "100,000 series: exit status $rc: $(cat wide.err)"
printf 'SER01,SER100000\n1,100000\n' | cmp -s - last.csv || fail "100,000 series: $(cat last.csv)"
exit $status
