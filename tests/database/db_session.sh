#!/bin/sh
# db_session.sh: a program creates a database, stores six series, opens it, deletes the X
# series by pattern, packs it, copies it, renames and reads from the copy, deletes the copy and
# shows the database twice; its output is as written by hand, and the sqlite3 shell finds the
# database whole, packed and holding Y1, Y2 and Y3 alone, with no other file left.
# Usage: db_session.sh ZOLVIN
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

mkdir t
cp "$here/db_session.cmds" db_session.prg
printf 'run db_session.prg\n' | "$zolvin" > run.out 2> run.err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat run.err)"
golden "$here/db_session.expected" | diff -u - run.out || fail "standard output differs"
[ ! -s run.err ] || fail "standard error: $(cat run.err)"

[ "$(ls -A t)" = "macro.zdb" ] || fail "files left: $(ls -A t | tr '\n' ' ')"
if command -v sqlite3 > /dev/null; then
    [ "$(sqlite3 t/macro.zdb 'PRAGMA integrity_check;')" = "ok" ] || fail "integrity check"
    [ "$(sqlite3 t/macro.zdb 'PRAGMA freelist_count;')" = "0" ] || fail "free pages left"
    names=$(sqlite3 t/macro.zdb 'SELECT group_concat(name) FROM (SELECT name FROM records ORDER BY name);')
    [ "$names" = "Y1,Y2,Y3" ] || fail "records: $names"
fi

# OPEN of a missing database and of a name holding a quote and a blank: that file alone.
printf 'open t/none.zdb\n' | "$zolvin" > none.out 2>&1 && fail "OPEN of a missing database ran"
grep -q "Database not found:" none.out || fail "missing database: $(cat none.out)"
[ ! -e t/none.zdb ] || fail "OPEN made a database"
cp t/macro.zdb "t/odd 'name.zdb"
printf 'open "t/odd '"'"'name.zdb"\n' | "$zolvin" > odd.out 2>&1
grep -q "Displayed: 3 of 3" odd.out || fail "quoted path: $(cat odd.out)"
"$zolvin" "t/odd 'name.zdb" > start.out 2>&1 < /dev/null
grep -q "Displayed: 3 of 3" start.out || fail "start-up file: $(cat start.out)"

exit $status
