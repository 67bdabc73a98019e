#!/bin/sh
# rename_sources.sh: a group of a series, a lagged series and an expression follows a rename
# of the series it reads from; saved by one zolvin process, it is reopened by a second one
# with the new texts and the same values. Each process reads its commands
# (rename_sources_*.cmds) on standard input; stdout must equal rename_sources_*.out and
# nothing may reach stderr. Usage: rename_sources.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

# Runs one part and compares its output: run_part NAME
run_part() {
    "$zolvin" < "$here/rename_sources_$1.cmds" > "$1.stdout" 2> "$1.stderr"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
    diff -u "$here/rename_sources_$1.out" "$1.stdout" || fail "$1: standard output differs"
    [ ! -s "$1.stderr" ] || fail "$1: standard error: $(cat "$1.stderr")"
}

# 1. The first process builds the group, renames Y to W and saves RENAMED.zf1.
run_part save
[ -f RENAMED.zf1 ] || fail "no RENAMED.zf1 after SAVE RENAMED: $(ls)"

# 2. A second process reopens it: G reads X W(-1) LOG(W) with the values it had.
run_part load

exit $status
