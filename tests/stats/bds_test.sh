#!/bin/sh
# bds_test.sh: the BDS independence test as a command on the DAX daily log returns (R's
# EuStockMarkets, 1,859 values, stats/independence/testdata/dax.csv). The first run, epsilon one
# standard deviation and dimensions 2 to 4 with the statistics kept in BV, must print the table
# and vector of bds_test.out: every figure there is the reference script's
# (stats/independence/testdata/bds_reference.py: the pair loops of the definitions) rounded to
# the table's formats, laid out by hand. Then the bootstrap of 200 repetitions after RNDSEED 12,
# twice: the two tables must be equal (same seed, same resamples) and show the bootstrap
# column, and each run leaves "Boostrap complete" on the status line. Group: stats.
# Usage: bds_test.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../stats/independence/testdata/dax.csv" .

"$zolvin" < "$here/bds_test.cmds" > raw 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
sed 's|^\( *\)Date: [0-9/]*   Time: [0-9:]*$|\1Date: DATE   Time: TIME|' raw > out
# The first part: up to the vector's closing rule (the line after R9).
awk '{ print } /^   R9 / { getline; print; exit }' out > first
golden "$here/bds_test.out" | diff -u - first || fail "the first table or the vector differs"
# The two bootstrap tables, each from its title to the next title or the end.
awk '/^BDS Test for DAX$/ { n++ } n { print > ("table" n) }' out
[ -s table2 ] && [ -s table3 ] || fail "two bootstrap tables expected"
# The rules aside: each chunk ends where the next table's opening rule begins.
grep -v '^=*$' table2 > boot1
grep -v '^=*$' table3 > boot2
diff -u boot1 boot2 || fail "the bootstrap tables differ"
grep -q "Normal Prob.  *Bootstrap Prob." table2 || fail "no bootstrap column: $(cat table2)"
[ "$(grep -c "Boostrap complete" err)" -eq 2 ] || fail "status texts: $(cat err)"
exit $status
