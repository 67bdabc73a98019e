#!/bin/sh
# group_deleted_source.sh: a group with an expression member whose series was deleted before
# the save is reopened by a second zolvin process as it was saved: the member is kept, NA
# while the series is missing, and reads the series again once a series of its name is made.
# Each process reads its commands (group_deleted_source_*.cmds) on standard input; stdout must
# equal group_deleted_source_*.out and stderr group_deleted_source_*.err, the status texts of
# the generations (no error line, status 0).
# Usage: group_deleted_source.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

# 1. The first process builds G = X1 LOG(X3), deletes X3 and saves DELETED.zf1.
run_part group_deleted_source save
[ -f DELETED.zf1 ] || fail "no DELETED.zf1 after SAVE DELETED: $(ls)"

# 2. A second process reopens it: G still reads X1 LOG(X3), and a new X3 fills the member.
run_part group_deleted_source load

exit $status
