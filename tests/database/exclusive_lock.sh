#!/bin/sh
# exclusive_lock.sh: one zolvin process opens a database EXCLUSIVE and keeps it open for a
# while, storing and packing through its own lock; another zolvin process fetching from it
# meanwhile waits out its lock wait once (set to 2 seconds here through ZOLVIN_DB_LOCK_WAIT; the
# default is 10), then fails with 477 naming the lock; once the first process ends, the fetch
# succeeds and the sqlite3 shell finds the file sound with both records.
# Usage: exclusive_lock.sh ZOLVIN
# ctest timeout: 120
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

mkdir t
# The holder reads its commands from a pipe kept open until the other process has given up:
# it holds the lock however long the other's wait takes on a loaded machine, and no longer.
mkfifo hold
"$zolvin" < hold > holder.out 2> holder.err &
holder=$!
exec 3> hold
printf 'create q 1960:1 1961:4\ngenr x=@trend\ngenr y=2\n' >&3
printf 'dbcreate(exclusive) t/ex.zdb as ex\nstore(d=ex) x y\ndbpack ex\n' >&3
# The status line after them says the holder has done them and holds the lock.
printf 'statusline held\n' >&3
tries=0
while ! grep -qx held holder.out && kill -0 "$holder" 2> /dev/null && [ "$tries" -lt 3000 ]; do
    sleep 0.01
    tries=$((tries + 1))
done
grep -qx held holder.out || fail "the holding process did not store and pack: $(cat holder.err)"
start=$(date +%s%N)
ZOLVIN_DB_LOCK_WAIT=2000 "$zolvin" -e 'create q 1960:1 1961:4' -e 'fetch(d=t/ex.zdb) x' \
    > other.out 2> other.err
rc=$?
waited=$((($(date +%s%N) - start) / 1000000))
printf 'exit\n' >&3
exec 3>&-
wait "$holder" || fail "the holding process failed: $(cat holder.err)"
! grep -qi 'error' holder.err || fail "holding process: $(cat holder.err)"
[ "$rc" -ne 0 ] || fail "the other process read the database under the exclusive lock"
# One wait of 2 seconds: not less, and not two of them. The second bound leaves out the time
# the same command takes without a lock (measured below), which a loaded machine or a checking
# build can stretch past a second.
[ "$waited" -ge 2000 ] || fail "the other process gave up after $waited ms"
grep -q 'the database file .*ex.zdb is locked by another process' other.err ||
    fail "message: $(cat other.err)"
# The holder's end leaves no companion file.
[ "$(ls -A t)" = "ex.zdb" ] || fail "files left: $(ls -A t | tr '\n' ' ')"

start=$(date +%s%N)
"$zolvin" -e 'create q 1960:1 1961:4' -e 'fetch(d=t/ex.zdb) x y' > after.out 2> after.err ||
    fail "fetch after the holder ended: $(cat after.err)"
unlocked=$((($(date +%s%N) - start) / 1000000))
[ $((waited - unlocked)) -lt 3800 ] ||
    fail "the other process waited $waited ms ($unlocked ms without the lock), more than one wait"
if command -v sqlite3 > /dev/null; then
    [ "$(sqlite3 t/ex.zdb 'PRAGMA integrity_check;')" = "ok" ] || fail "integrity check"
    [ "$(sqlite3 t/ex.zdb 'SELECT group_concat(name) FROM (SELECT name FROM records ORDER BY name);')" = "X,Y" ] ||
        fail "records: $(sqlite3 t/ex.zdb 'SELECT name FROM records;')"
fi

exit $status
