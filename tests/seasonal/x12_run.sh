#!/bin/sh
# x12_run.sh: X12 through the outside program: with ZOLVIN_SEASONALPATH at a folder holding the
# test stand-in as x12a, a program adjusts R's AirPassengers with a year of projected factors
# and prints them against R's decompose() (seasonal/testdata/make_seasonal_reference.R: January
# 0.917454383875747, 1960:12 476.843358803389, rounded to the 12 digits shown); the projected
# July equals July's factor 1.23629006487451. With the stand-in told to report an error the
# run stops with 1101 and a non-zero exit. Usage: x12_run.sh ZOLVIN X12_STANDIN
# ctest arguments: zolvin x12_standin
# ctest timeout: 120
zolvin="$1"
standin="$2"
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

mkdir programs
cp "$standin" programs/x12a
cp "$here/seasonal/testdata/air.csv" .
cat > adjust.prg <<'PRG'
create m 1949:01 1961:12
read air.csv 1
air.x12(mode=m, save="d10 d11", f) a
= @elem(a_sf, "1949:01")
= @elem(a_sa, "1960:12")
= @elem(a_sf, "1961:07")
= @isna(@elem(a_sa, "1961:01"))
PRG
cat > expected.out <<'OUT'
 Range:  1949:01 1961:12
 Sample: 1949:01 1961:12
Scalar  = 0.917454383876
Scalar  = 476.843358803
Scalar  = 1.23629006487
Scalar  = 1
OUT
ZOLVIN_SEASONALPATH="$work/programs" "$zolvin" adjust.prg > adjust.out 2> adjust.err ||
    fail "the program stopped: $(cat adjust.err)"
diff -u expected.out adjust.out || fail "the adjusted figures differ"

printf 'create m 1949:01 1960:12\nread air.csv 1\nair.x12(save="d11") a\n' > failing.prg
if X12_STANDIN_MODE=error ZOLVIN_SEASONALPATH="$work/programs" "$zolvin" failing.prg \
    > failing.out 2> failing.err; then
    fail "a run whose program reported an error exited 0"
fi
grep -q "X12 has returned an error message" failing.err || fail "no 1101: $(cat failing.err)"

exit $status
