#!/bin/sh
# tramo_run.sh: TRAMOSEATS through the outside programs: with ZOLVIN_SEASONALPATH at a folder
# holding the test stand-ins as tramo and seats, a program adjusts a quarterly series and prints
# XB_SA and the forecasts of XB_HAT against R's decompose() rescaled to a product of 1
# (seasonal/testdata/make_tramo_expected.R). Without the setting the run stops with 9 and a
# non-zero exit. Usage: tramo_run.sh ZOLVIN TRAMO_STANDIN SEATS_STANDIN
# ctest arguments: zolvin tramo_standin seats_standin
# ctest timeout: 120
zolvin="$1"
tramo="$2"
seats="$3"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

mkdir programs
cp "$tramo" programs/tramo
cp "$seats" programs/seats
cat > adjust.prg <<'PRG'
create q 1990:1 1994:2
series x = na
smpl 1990:1 1993:4
x.fill 10, 12, 14, 9, 11, 13, 15, 10, 12, 14, 16, 11, 13, 15, 17, 12
x.tramoseats(opt="seats=2", save="hat sa") xb
= @elem(xb_sa, "1990:1")
= @elem(xb_sa, "1993:4")
= @elem(xb_sa, "1994:1")
= @elem(xb_sa, "1994:2")
= @elem(xb_hat, "1994:1")
= @elem(xb_hat, "1994:2")
= @isna(@elem(xb_hat, "1993:4"))
PRG
cat > expected.out <<'OUT'
 Range:  1990:1 1994:2
 Sample: 1990:1 1994:2
Scalar  = 10.6070853909
Scalar  = 14.9897592593
Scalar  = 13.7892110081
Scalar  = 13.8950084108
Scalar  = 13
Scalar  = 15
Scalar  = 1
OUT
ZOLVIN_SEASONALPATH="$work/programs" "$zolvin" adjust.prg > adjust.out 2> adjust.err ||
    fail "the program stopped: $(cat adjust.err)"
diff -u expected.out adjust.out || fail "the adjusted figures differ"

mkdir empty
if ZOLVIN_SEASONALPATH="$work/empty" "$zolvin" adjust.prg > missing.out 2> missing.err; then
    fail "a run without the programs exited 0"
fi
grep -q "not found on disk" missing.err || fail "no 9: $(cat missing.err)"

exit $status
