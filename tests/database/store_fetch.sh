#!/bin/sh
# store_fetch.sh: a program stores a quarterly series and a group into a database and a .DB
# file, then fetches them into an annual workfile converted to annual means, updates X and
# shows it; its output, the .DB file and the database's records are as written by hand, and
# the saved workfile loads again. Usage: store_fetch.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 600
zolvin="$1"
dbtool="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

"$dbtool" create macro.zdb || fail "dbtool create"
mkdir -p config/zolvin
printf 'Search=0\nDefDB=1\n%s/macro.zdb,MACRO,T,1,,,""\n' "$work" > config/zolvin/qzDB.ini

cp "$here/store_fetch.cmds" store_fetch.prg
printf 'run store_fetch.prg\n' | "$zolvin" > run.out 2> run.err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat run.err)"
golden "$here/store_fetch.expected" | diff -u - run.out || fail "standard output differs"
[ ! -s run.err ] || fail "standard error: $(cat run.err)"

listed=$("$dbtool" list macro.zdb | tr '\n' ' ')
[ "$listed" = "G,group,Quarterly,1990:1,1993:4,16 X,series,Quarterly,1990:1,1993:4,16 Y,series,Quarterly,1990:1,1993:4,16 " ] ||
    fail "dbtool list: $listed"
# X.db: the time stamp, the frequency, the dates of the first and last observation, then
# 0 ... 15.
head -1 X.db | grep -Eq '^"cLast updated: [0-9]{2}/[0-9]{2}/[0-9]{2} - [0-9]{2}:[0-9]{2}"$' ||
    fail "X.db time stamp: $(head -1 X.db)"
expected=$(printf -- '-4\n1990.1\n1993.4\n'; seq 0 15)
[ "$(tail -n +2 X.db)" = "$expected" ] || fail "X.db: $(cat X.db)"
printf 'load annual\nshow x\n' | "$zolvin" > load.out 2>&1 || fail "loading annual: $(cat load.out)"

exit $status
