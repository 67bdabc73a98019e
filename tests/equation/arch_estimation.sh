#!/bin/sh
# arch_estimation.sh: GARCH(1,1) with no backcast (option Z) and threshold GARCH(1,1) with
# backcast, typed as commands over the 500 returns R of the ARCH fixture
# (equation/testdata/arch_fixture.csv, read into a workfile); then an explicit mean equation of
# Y with the variance regressor Z and no backcast, and ARMA means of A. The tables must
# equal the golden ones, whose numbers are the reference script's
# (equation/testdata/arch_reference.txt, made by arch_reference.py: ml_coef_0, se_opg_0 and
# ml_logl_0 for EQ1; tarch_coef_1, tarch_se_opg_1 and tarch_logl_1 for EQ2; the
# explicit_lin_z_ lines for EQ3, the arma_ lines for EQ4, the inmean_arma_ lines for EQ5, the
# ARMA(1,1) mean with the conditional standard deviation in it, and the fixed_ma_ lines for
# EQ6, whose bracket fixes its MA value; EQ6's derivatives follow) rounded to the table's format;
# = EQ1.@LOGL shows the log likelihood to 11 digits. The date and time of the tables' header
# are written DATE and TIME.
# Group: equation. Usage: arch_estimation.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../equation/testdata/arch_fixture.csv" .

"$zolvin" < "$here/arch_estimation.cmds" > raw 2> err || fail "exit status $?: $(cat err)"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/arch_estimation.out" out || fail "standard output differs"
[ -s err ] && fail "errors were reported: $(cat err)"
exit $status
