#!/bin/sh
# paste_window.sh: Copy and Paste between two workfile windows of different frequencies. In
# the monthly workfile M (X = Y = 1 .. 24 from 1990:01, Y set to convert by sums, G = X Y)
# Select All and Copy take X, Y and G; Paste in the quarterly workfile Q converts X by the
# default average and Y by its sum and rebuilds G on them, and Q's window lists them under
# its header. The saved Q2 holds X = (1+2+3)/3 = 2, 5, ..., 23 and Y = 1+2+3 = 6, 15, ...,
# 22+23+24 = 69 in the group G. Usage: paste_window.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../sandbox.sh"

export ZOLVIN_TEST_COMMANDS=1
"$zolvin" < "$here/paste_window_paste.cmds" > paste.stdout 2> paste.stderr
rc=$?
[ "$rc" -eq 0 ] || fail "paste: exit status $rc"
# The window's caption shows the file as stored: the working folder is written WORK.
sed -i "s|$work|WORK|g" paste.stdout
diff -u "$here/paste_window_paste.out" paste.stdout || fail "paste: standard output differs"
diff -u "$here/paste_window_paste.err" paste.stderr || fail "paste: standard error differs"
[ -f q2.zf1 ] || fail "paste: q2.zf1 was not saved"
unset ZOLVIN_TEST_COMMANDS
run_part paste_window check
exit $status
