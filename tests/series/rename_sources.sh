#!/bin/sh
# rename_sources.sh: a group of a series, a lagged series and an expression follows a rename
# of the series it reads from; saved by one zolvin process, it is reopened by a second one
# with the new texts and the same values. Each process reads its commands
# (rename_sources_*.cmds) on standard input; stdout must equal rename_sources_*.out and
# stderr rename_sources_*.err (status texts only), or nothing. Usage: rename_sources.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

# 1. The first process builds the group, renames Y to W and saves RENAMED.zf1.
run_part rename_sources save
[ -f RENAMED.zf1 ] || fail "no RENAMED.zf1 after SAVE RENAMED: $(ls)"

# 2. A second process reopens it: G reads X W(-1) LOG(W) with the values it had.
run_part rename_sources load

exit $status
