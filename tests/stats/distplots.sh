#!/bin/sh
# distplots.sh: QQ and distribution plots of series and groups as commands. A program reads the
# Nile flows (100 years) and R's precip (70 cities, with ties) into an undated workfile of 100
# observations and shows: the normal QQ plot of precip, its exponential one with Blom's
# positions, the QQ plot of a group of precip against the quantiles of nile, the uniform QQ
# plots of the group BOTH (precip, nile: two sub-graphs) and BOTH against itself (four),
# precip's CDF with van der Waerden's positions saved in M, its three plots with A saved in
# MALL, the six plots of BOTH without bands, and nile's quantile plot saved in MQ; the
# workfile is saved and loaded again and M and MQ printed. Every printed column equals the
# reference script's (stats/nonparametric/testdata/distplot_reference.py, cases cdf_precip_2
# and quant_nile_0) rounded to the printed digits: e.g. precip's smallest value has
# P = (1 - 0)/(70 + 1) and the bands qbeta(0.025, 1, 70) = 0.000362 and
# qbeta(0.975, 2, 69) = 0.077044; nile's quantile bands are missing (NA) in the first five
# rows, where the lower binomial tail exceeds 0.025. MALL has 12 columns (three plots of four)
# and 70 rows; its row 70 holds precip's largest value 67 in the survivor plot (column 5) and
# no upper quantile band (column 12, NA). The failures: a series named by O= keeps its name
# (83), and ordinary positions give the exponential quantile at 1 an overflow (60). Each graph
# is written as a picture in the working folder. Group: stats.
# Usage: distplots.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../stats/distributions/testdata/precip.csv" "$here/../../stats/nonparametric/testdata/nile.csv" .

"$zolvin" --max-errors 10 < "$here/distplots.cmds" > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after a failed line"
folder=$(pwd -P)
sed "s|^$folder/||" raw > out
golden "$here/distplots.out" | diff -u - out || fail "standard output differs"
golden "$here/distplots.err" | diff -u - err || fail "standard error differs"
for picture in GRAPH01 GRAPH02 GRAPH03 GRAPH04 GRAPH05 GRAPH06 GRAPH07 GRAPH08 GRAPH09; do
    head -c 4 "$picture.png" 2> /dev/null | grep -q PNG || fail "$picture.png is no picture"
done
exit $status
