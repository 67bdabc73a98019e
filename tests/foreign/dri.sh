#!/bin/sh
# dri.sh: the DRI Basic Economics and Haver commands through zolvin, with the settings folder
# holding the DRI fixture database (foreign/dri/testdata, laid out by make_dri_fixtures.py).
# run: CFETCH of monthly GNP into a monthly workfile, CLABEL of CPI and SHOW GNP, against
# dri_run.out and dri_run.err, written by hand from the values the fixture script writes
# (GNP = 100 + 0.5 i). program: the same, then HFETCH without a vendor library: error 249
# naming the setting stops the run before its last line, and zolvin exits non-zero. haver: the
# stand-in vendor library (tests/foreign/haver_standin.cpp) with its table
# (foreign/haver/testdata/haver_table.txt): HFETCH, HLABEL and SHOW of GDP.
# Usage: dri.sh ZOLVIN HAVER_STANDIN_LIBRARY
# ctest arguments: zolvin haver_standin
# ctest timeout: 60
zolvin="$1"
standin="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../sandbox.sh"

mkdir -p "$XDG_CONFIG_HOME/zolvin"
cp "$here/../../foreign/dri/testdata/VTRBSE.DIR" "$here/../../foreign/dri/testdata/"DRI* \
    "$XDG_CONFIG_HOME/zolvin/" || fail "fixture not copied"
unset ZOLVIN_HAVERLIBRARY ZOLVIN_HAVER_STANDIN_TABLE
run_part dri run

"$zolvin" < "$here/dri_program.cmds" > program.stdout 2> program.stderr
[ $? -ne 0 ] || fail "program: exit status 0 after the missing library"
golden "$here/dri_program.out" | diff -u - program.stdout || fail "program: standard output differs"
golden "$here/dri_program.err" | diff -u - program.stderr || fail "program: standard error differs"

export ZOLVIN_HAVERLIBRARY="$standin"
export ZOLVIN_HAVER_STANDIN_TABLE="$here/../../foreign/haver/testdata/haver_table.txt"
run_part dri haver
exit $status
