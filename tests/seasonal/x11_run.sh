#!/bin/sh
# x11_run.sh: X11 through the outside program: with ZOLVIN_SEASONALPATH at a folder holding the
# test stand-in as x11ss, a program adjusts R's AirPassengers by SEAS and by X11 and prints the
# factors and the adjusted value that R's decompose() gives (seasonal/testdata/
# make_seasonal_reference.R: January 0.917454383875747, July 1.23629006487451, 1960:12
# 476.843358803389, rounded to the 12 digits shown); the stand-in's factors equal SEAS's. Without
# the setting the program is looked for in zolvin's own folder, is not there, and the run stops
# with "not found on disk" and a non-zero exit. Usage: x11_run.sh ZOLVIN X11_STANDIN
# ctest arguments: zolvin x11_standin
# ctest timeout: 120
zolvin="$1"
standin="$2"
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

mkdir programs
cp "$standin" programs/x11ss
cp "$here/seasonal/testdata/air.csv" .
cat > adjust.prg <<'PRG'
create m 1949:01 1960:12
read air.csv 1
air.seas(m) airsa airsf
air.x11(m) xsa xsf
= @elem(airsf, "1949:01")
= @elem(xsf, "1949:07")
= @elem(xsa, "1960:12")
= @abs(@elem(xsf, "1960:01") - @elem(airsf, "1960:01")) < 1e-12
PRG
cat > expected.out <<'OUT'
 Range:  1949:01 1960:12
 Sample: 1949:01 1960:12
Scalar  = 0.917454383876
Scalar  = 1.23629006487
Scalar  = 476.843358803
Scalar  = 1
OUT
ZOLVIN_SEASONALPATH="$work/programs" "$zolvin" adjust.prg > adjust.out 2> adjust.err ||
    fail "the program stopped: $(cat adjust.err)"
diff -u expected.out adjust.out || fail "the adjusted figures differ"

printf 'create m 1949:01 1960:12\nread air.csv 1\nair.x11 xsa\n' > missing.prg
if "$zolvin" missing.prg > missing.out 2> missing.err; then
    fail "X11 without its program exited 0"
fi
grep -q "x11ss not found on disk" missing.err || fail "no missing-program error: $(cat missing.err)"

exit $status
