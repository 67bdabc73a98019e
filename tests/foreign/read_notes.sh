#!/bin/sh
# read_notes.sh: READ says on the status line what it could not take and what it changed.
# 1. usmacrog.csv (foreign/testdata/usmacrog.R: AER's USMacroG as R's write.csv writes it, 204
#    quarters from 1950Q1) into a workfile of 1950Q1-1990Q4, 164 quarters: the read takes the
#    first 164 rows as they stand and says that the other 40 were not read.
# 2. nelson_plosser.csv (stats/unitroot/testdata: urca's nporg by write.csv, 1860-1970) into a
#    workfile of those years: the names with a dot are no object names; the status text names
#    each with the name its series took.
# The status text a command leaves goes to standard error, a line of its own. Group: foreign.
# Usage: read_notes.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../sandbox.sh"
cp "$here/../../foreign/testdata/usmacrog.csv" "$here/../../stats/unitroot/testdata/nelson_plosser.csv" .

# 1. Rows past the workfile's end.
"$zolvin" -e 'create q 1950 1990' -e 'read(skipcol=1) usmacrog.csv 12' \
    -e 'write(d=c) out.csv gdp interest' < /dev/null > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "usmacrog: exit status $rc: $(cat err)"
grep -qx '40 rows of the file were not read: the sample holds 164 observations' err ||
    fail "usmacrog: no status text of the 40 rows: $(cat err)"
# The first 164 rows of the file, GDP and the interest rate (columns 2 and 13), as written back.
{
    echo "GDP,INTEREST"
    sed -n '2,165p' usmacrog.csv | cut -d, -f2,13
} > expected.csv
diff -u expected.csv out.csv || fail "usmacrog: the series are not the file's first 164 rows"

# 2. Names made legal.
"$zolvin" -e 'create a 1860 1970' -e 'read nelson_plosser.csv 15' < /dev/null > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "nelson_plosser: exit status $rc: $(cat err)"
grep -qx 'Renamed gnp.r as GNP_R01, gnp.n as GNP_N01, gnp.pc as GNP_PC01, gnp.p as GNP_P01, wg.n as WG_N01, wg.r as WG_R01' err ||
    fail "nelson_plosser: no status text of the renamed columns: $(cat err)"
exit $status
