#!/bin/sh
# fetch_all.sh: STORE * stores what the workfile keeps, not its internal constant series, and
# FETCH * brings it all back into a new workfile in a program, C and RESID included, replacing
# the workfile's own without a question. y = 2x + 1 exactly, so the stored C holds 1 and 2 and
# RESID is 0 (figures by hand). Usage: fetch_all.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 300
zolvin="$1"
dbtool="$2"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

cat > all.prg <<'PRG'
create u 20
genr x = @trend
genr y = 2*x + 1
equation e1.ls y c x
dbcreate db.zdb
store(d=db.zdb) *
create u 20
fetch(d=db.zdb) *
scalar c1 = @round(c(1))
scalar c2 = @round(c(2))
scalar r = @sum(@abs(resid)) < 1e-9
show c1
show c2
show r
fetch(d=db.zdb) c resid
PRG
"$zolvin" all.prg > all.out 2> all.err || fail "the program stopped: $(cat all.err)"
listed=$("$dbtool" list db.zdb | cut -d, -f1 | tr '\n' ' ')
[ "$listed" = "C E1 RESID X Y " ] || fail "records: $listed"
for line in 'Scalar C1 = 1' 'Scalar C2 = 2' 'Scalar R = 1'; do
    grep -qx "$line" all.out || fail "expected '$line' in $(cat all.out)"
done

exit $status
