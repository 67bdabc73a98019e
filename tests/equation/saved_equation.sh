#!/bin/sh
# saved_equation.sh: an empty equation made and saved by one zolvin process is loaded by a
# second, which reads its name, is refused its estimates and the procedures that need them, and
# meets the errors of the estimation commands: a series named as the equation (83) and LS without
# a specification in batch use (80). Usage: saved_equation.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

# 1. The first process makes E1 and saves the workfile t.zf1.
"$zolvin" < "$here/saved_equation_save.cmds" > save.out 2> save.err
rc=$?
[ "$rc" -eq 0 ] || fail "saving: exit status $rc: $(cat save.err)"
[ -f t.zf1 ] || fail "no t.zf1 after SAVE: $(ls)"

# 2. The second process loads it: @NAME answers E1 without estimates; @R2 is error 186,
#    MAKERESID 53, EQUATION X.LS with the series X 83 and a bare LS 80.
"$zolvin" --max-errors 20 < "$here/saved_equation_load.cmds" > load.out 2> load.err
rc=$?
[ "$rc" -ne 0 ] || fail "loading: exit status 0 after failed lines"
diff -u "$here/saved_equation_load.out" load.out || fail "standard output differs"
diff -u "$here/saved_equation_load.err" load.err || fail "standard error differs"
exit $status
