#!/bin/sh
# write_lock.sh: a database whose write lock another process (the sqlite3 shell) holds: a write
# waits the default 10 seconds, then fails with 477 naming the lock, and writes nothing; the
# file is sound afterwards. Usage: write_lock.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 120
zolvin="$1"
dbtool="$2"
. "$(cd "$(dirname "$0")/.." && pwd)/lock_holder.sh"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

printf 'create a 1990 1999\ngenr x=1\nsave data\n' | "$zolvin" > make.out 2>&1 ||
    fail "making the workfile: $(cat make.out)"
"$dbtool" create locked.zdb || fail "dbtool create"
[ "$(sqlite3 locked.zdb 'pragma integrity_check')" = "ok" ] || fail "new file: integrity check"

# The sqlite3 shell reads its statements from a pipe kept open until the write has failed, and
# commits then. Its answer to the SELECT after BEGIN says the lock is held.
hold_write_lock locked.zdb
start=$(date +%s)
env -u ZOLVIN_DB_LOCK_WAIT "$dbtool" put locked.zdb data.zf1 x > put.out 2> put.err
rc=$?
waited=$(($(date +%s) - start))
echo "COMMIT;" >&3
exec 3>&-
wait "$holder"
[ "$rc" -ne 0 ] || fail "the write succeeded under another process's lock"
[ "$waited" -ge 9 ] || fail "the write gave up after $waited seconds"
grep -q 'Database Error: the database file .*locked.zdb is locked by another process' put.err ||
    fail "message: $(cat put.err)"
[ -z "$("$dbtool" list locked.zdb)" ] || fail "a record was written: $("$dbtool" list locked.zdb)"
[ "$(sqlite3 locked.zdb 'pragma integrity_check')" = "ok" ] || fail "integrity check after"

exit $status
