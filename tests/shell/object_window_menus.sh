#!/bin/sh
# object_window_menus.sh: menu ids sent to the active object window at the terminal. X's
# window shows its sheet; Stats (1003) shows the histogram in the same window, whose text
# form starts with the caption "Series: X   Workfile: MACRO" and the bar's labels; Sheet
# (1000) brings the sheet back and Freeze (418) shows its frozen copy in a new window,
# "Table: UNTITLED   Workfile: MACRO". SERIES alone opens an untitled series window. CLOSE
# asks nothing (batch input) and takes every window with the workfile. The workfile window of
# WQ shows the workfile's bar, and a click on its Save button (24333) writes wq.zf1. The working
# folder is written WORK and the date of the frozen sheet DATE.
# Usage: object_window_menus.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

export ZOLVIN_TEST_COMMANDS=1
"$zolvin" < "$here/object_window_menus.cmds" > raw 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
sed -e "s|$work|WORK|g" -e 's|Last updated: [0-9/]*$|Last updated: DATE|' raw > out
diff -u "$here/object_window_menus.out" out || fail "standard output differs"
diff -u "$here/object_window_menus.err" err || fail "standard error differs"
[ -f wq.zf1 ] || fail "Save on the workfile window's bar wrote no wq.zf1"
exit $status
