#!/bin/sh
# dri.sh: the DRI Basic Economics commands through zolvin, with the settings folder holding the
# fixture database (foreign/dri/testdata, laid out by make_dri_fixtures.py): CFETCH of monthly
# GNP into a monthly workfile, CLABEL of CPI and SHOW GNP, against dri_run.out and dri_run.err,
# written by hand from the values the fixture script writes (GNP = 100 + 0.5 i).
# Usage: dri.sh ZOLVIN
# ctest timeout: 60
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../sandbox.sh"

mkdir -p "$XDG_CONFIG_HOME/zolvin"
cp "$here/../../foreign/dri/testdata/VTRBSE.DIR" "$here/../../foreign/dri/testdata/"DRI* \
    "$XDG_CONFIG_HOME/zolvin/" || fail "fixture not copied"
run_part dri run
exit $status
