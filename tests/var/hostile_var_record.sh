#!/bin/sh
# hostile_var_record.sh: a workfile whose VAR record was mutated is refused on LOAD, never shown
# through missing estimates. The input is estimated_var.zf1 with one byte of V1's regressor-name
# text changed, "Y1(-2)" to "Y1(-2(" (same length; the fuzz seed var_unbalanced_regressor_names
# of the workfile reader): the text no longer splits into the record's 7 coefficient names, so
# LOAD answers the format error 47 naming the disagreement, and SHOW V1 finds no V1 (SHOW of the
# loaded VAR died with SIGSEGV before). The same process then loads the unmutated file and its
# VAR shows. Group: var. Usage: hostile_var_record.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

cp "$here/../../workfile/store/fuzz_corpus/workfile_reader_fuzz/var_unbalanced_regressor_names" \
    mutated.zf1
cp "$here/estimated_var.zf1" .
printf 'load mutated\nshow v1\nload estimated_var\nshow v1\n' |
    "$zolvin" --max-errors 10 > hostile.stdout 2> hostile.stderr
rc=$?
[ "$rc" -eq 1 ] || fail "exit status $rc, expected 1 after the refused LOAD"
grep -q '^line 1: Error reading file.*7 coefficients whose names texts hold' hostile.stderr ||
    fail "LOAD did not refuse the record: $(cat hostile.stderr)"
grep -q '^line 2: V1 is not defined' hostile.stderr || fail "V1 loaded: $(cat hostile.stderr)"
[ "$(wc -l < hostile.stderr)" -eq 2 ] || fail "more errors than two: $(cat hostile.stderr)"
grep -q 'Vector Autoregression Estimates' hostile.stdout ||
    fail "the unmutated VAR did not show: $(cat hostile.stdout)"
exit $status
