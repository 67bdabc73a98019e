#!/bin/sh
# restriction_texts.sh: the restriction texts of a VAR loaded from a workfile. The fixture
# estimated_var.zf1 (written field by field from the record layouts by
# var/testdata/var_workfile_fixture.py) holds the estimated VAR V1. The first process copies it
# to V2, appends a structural restriction to V2, saves, and then fails on CLEARTEXT with an
# option that names no text (error 998, whose subject is the whole message). A second process
# loads the saved file, clears the structural text V1 does not have (nothing happens), adds a
# cointegration restriction to V2, clears V2's structural text and saves again. The unit tests
# (var/var_workfile_test.cpp) read such files back field by field. Group: var.
# Usage: restriction_texts.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

cp "$here/estimated_var.zf1" .

# 1. Copy, append and save; the last line fails.
"$zolvin" < "$here/restriction_texts_copy.cmds" > copy.stdout 2> copy.stderr
rc=$?
[ "$rc" -ne 0 ] || fail "copy: exit status 0 after the failed line"
diff -u "$here/restriction_texts_copy.out" copy.stdout || fail "copy: standard output differs"
diff -u "$here/restriction_texts_copy.err" copy.stderr || fail "copy: standard error differs"
[ -f vars2.zf1 ] || fail "no vars2.zf1 after SAVE: $(ls)"

# 2. A second process loads what the first saved and edits both texts.
run_part restriction_texts reload
[ -f vars3.zf1 ] || fail "no vars3.zf1 after SAVE: $(ls)"
exit $status
