#!/bin/sh
# far_range.sh: ranges far out, made by CREATE and EXPAND, are saved by one zolvin process and
# loaded back by a second; a workfile named ".." is refused and no file is written for it.
# Each process reads its commands (far_range_*.cmds) on standard input; stdout must equal
# far_range_*.out. Usage: far_range.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# 1. The first process saves four workfiles of far ranges.
run_part far_range save
for name in far_u far_a far_r far_max; do
    [ -f "$name.zf1" ] || fail "no $name.zf1 after SAVE $name: $(ls)"
done

# 2. A second process loads each back with its range and sample.
run_part far_range load

# 3. From the folder names/a/b, CREATE .. would have named the file a.zf1 in names/ (the
#    parent folder's name + .zf1): the name is refused with error 17, which ends the run
#    before the SAVE after it, and no workfile file appears anywhere under names/.
mkdir -p names/a/b
(cd names/a/b && printf 'CREATE .. A 1990 2000\nSAVE\n' | "$zolvin" > ../../out 2> ../../err)
rc=$?
[ "$rc" -ne 0 ] || fail "CREATE .. then SAVE exited 0"
first=$(head -n 1 names/err)
[ "$first" = "line 1: .. is an illegal or reserved name" ] || fail "CREATE .. said: $first"
[ ! -s names/out ] || fail "CREATE .. printed: $(cat names/out)"
written=$(find names -name '*.zf1' -o -name '*.~f1' -o -name '.*.tmp')
[ -z "$written" ] || fail "files written for CREATE ..: $written"

exit $status
