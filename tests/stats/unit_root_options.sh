#!/bin/sh
# unit_root_options.sh: the unit-root view's option words typed as commands, one zolvin process
# per case over an annual workfile holding X and Y: each refused setting stops the run with its
# message and a non-zero exit status before any computation, and settings that pass reach the
# test itself, which fails on the constant Y: a singular matrix in the regressions, or a zero
# long-run variance (error 74 naming the test).
# Usage: unit_root_options.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

cat > fixture.cmds << 'EOF_FIXTURE'
CREATE A 1901 2000
SERIES X = @TREND + @SIN(@TREND)
SERIES Y = 1
EOF_FIXTURE

# Each row: the command | the message its line must show on standard error.
number=0
while IFS='|' read -r command message; do
    number=$((number + 1))
    { cat fixture.cmds; echo "$command"; echo "STATUSLINE not reached"; } |
        "$zolvin" > "out$number" 2> "err$number"
    rc=$?
    [ "$rc" -ne 0 ] || fail "$command: exit status 0"
    shown=$(grep '^line 4: ' "err$number")
    [ "$shown" = "line 4: $message" ] || fail "$command: shown '$shown', expected '$message'"
    grep -q 'not reached' "err$number" && fail "$command: the run went on after the error"
done << 'EOF_CASES'
x.uroot(kpss, none)|Only constant or constant and linear trend supported for KPSS test.
x.uroot(ers, exog=none)|Only constant or constant and linear trend supported for ERS test.
x.uroot(dfgls, n)|Only constant or constant and linear trend supported for DF-GLS test.
x.uroot(minlag=2)|Invalid lag range (MAXLAG cannot be less than MINLAG)
x.uroot(minlag=2, maxlag=1)|Invalid lag range (MAXLAG cannot be less than MINLAG)
y.uroot(dfgls, minlag=2, maxlag=2)|Near singular matrix
x.uroot(pp, hac=ar, band=nw)|HAC=AR option cannot be used with LAG=DA or LAG=NW options
y.uroot(pp, hac=ar)|Near singular matrix regressor 2 of 2 is collinear with those before it
y.uroot(kpss)|KPSS test Data have zero variance
x.uroot(i1=13)|Number of I(1) series must be an integer between 1 and 12
x.uroot(dif=3)|Invalid order of differences. To test with more than second differences, create a new series with the desired order of differencing and call the test on that series.
x.uroot(hac=zz)|HAC=ZZ is an unrecognized option for UROOT
x.uroot(lag=a)|LAG=A is an unrecognized option for UROOT
x.uroot(save=y)|Y already exists and is a different type
x.adf(4, t, save=y)|Y already exists and is a different type
uroot(np, t, save=y) x|Y already exists and is a different type
y.uroot|Near singular matrix
EOF_CASES
exit $status
