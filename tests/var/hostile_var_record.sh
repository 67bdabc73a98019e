#!/bin/sh
# hostile_var_record.sh: a workfile whose VAR record was mutated is refused on LOAD, never shown
# through missing estimates. The input is estimated_var.zf1 with one byte of V1's regressor-name
# text changed, "Y1(-2)" to "Y1(-2(" (same length; the fuzz seed var_unbalanced_regressor_names
# of the workfile reader): the text no longer splits into the record's 7 coefficient names, so
# LOAD answers the format error 47 naming the disagreement and keeps nothing (SHOW of the loaded
# VAR died with SIGSEGV before). A second process loads the unmutated file and its VAR shows.
# Group: var. Usage: hostile_var_record.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

cp "$here/../../workfile/store/fuzz_corpus/workfile_reader_fuzz/var_unbalanced_regressor_names" \
    mutated.zf1
cp "$here/estimated_var.zf1" .
printf 'load mutated\n' | "$zolvin" > mutated.stdout 2> mutated.stderr
rc=$?
[ "$rc" -eq 1 ] || fail "exit status $rc, expected 1 after the refused LOAD"
grep -q '^line 1: Error reading file a VAR of 3 equations and 7 coefficients whose names texts hold 3 names and unreadable$' mutated.stderr ||
    fail "LOAD did not refuse the record: $(cat mutated.stderr)"
printf 'load estimated_var\nshow v1\n' | "$zolvin" > clean.stdout 2> clean.stderr
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc for the unmutated file: $(cat clean.stderr)"
grep -q 'Vector Autoregression Estimates' clean.stdout ||
    fail "the unmutated VAR did not show: $(cat clean.stdout)"
exit $status
