#!/bin/sh
# database_names.sh: database names on a case-sensitive file system. A name keeps the letter
# case typed, a missing extension is added as ".zdb", and an existing file is found under
# another letter case: DBCREATE macro.zdb, then FETCH through macro::, D=macro, D=MACRO,
# DBOPEN Macro and DELETE(D=macro.zdb) all reach macro.zdb; DBCREATE db2 makes db2.zdb; a
# name that is a folder ("." or "..") is refused and nothing is made beside it.
# Usage: database_names.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 300
zolvin="$1"
dbtool="$2"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

"$zolvin" -e 'create u 4' -e 'genr x = @trend + 1' -e 'genr y = 2' -e 'dbcreate macro.zdb' \
    -e 'store(d=macro.zdb) x y' -e 'close macro' > make.out 2>&1 || fail "making: $(cat make.out)"
[ "$(ls -d ./*.zdb*)" = "./macro.zdb" ] || fail "files: $(ls)"
# Each road fetches X (sum 10) under the name as the user typed it.
for road in 'fetch macro::x' 'fetch(d=macro) x' 'fetch(d=MACRO) x' 'fetch(d=Macro.ZDB) x'; do
    "$zolvin" -e 'create u 4' -e "$road" -e 'scalar s = @sum(x)' -e 'show s' > road.out 2>&1 ||
        fail "$road: $(cat road.out)"
    grep -qx 'Scalar S = 10' road.out || fail "$road: $(cat road.out)"
done
"$zolvin" -e 'create u 4' -e 'dbopen Macro' > open.out 2>&1 || fail "dbopen Macro: $(cat open.out)"
grep -q '^Displayed: 2 of 2' open.out || fail "dbopen Macro: $(cat open.out)"
"$zolvin" -e 'delete(d=macro.zdb) x' > delete.out 2>&1 || fail "delete: $(cat delete.out)"
[ "$("$dbtool" list macro.zdb | cut -d, -f1)" = "Y" ] || fail "after delete: $("$dbtool" list macro.zdb)"

"$zolvin" -e 'dbcreate db2' -e 'close db2' > db2.out 2>&1 || fail "dbcreate db2: $(cat db2.out)"
[ -f db2.zdb ] || fail "dbcreate db2 made: $(ls)"

mkdir sub
: > folder.out
: > folder.err
before=$(ls -a)
for name in . .. ./; do
    (cd sub && "$zolvin" -e "dbcreate $name") > folder.out 2> folder.err &&
        fail "dbcreate $name succeeded"
    grep -q 'a folder, not a database file' folder.err || fail "dbcreate $name: $(cat folder.err)"
done
[ "$(ls -a)" = "$before" ] || fail "dbcreate of a folder made: $(ls)"
[ -z "$(ls -A sub)" ] || fail "dbcreate of a folder made in it: $(ls -A sub)"

exit $status
