#!/bin/sh
# store_concurrent.sh: two programs storing into one database at once (A1 ... A300 and B1 ...
# B300) both succeed and every record reads back equal, storing one name a STORE and all in
# one STORE (one connection held for the command) alike; with the write lock held by another
# process (the sqlite3 shell) STORE waits out its lock wait (2 seconds here through
# ZOLVIN_DB_LOCK_WAIT; write_lock.sh waits out the default 10), fails with 477 naming the lock,
# the program exits 1, and nothing is stored. Usage: store_concurrent.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 600
# ctest label: slow
zolvin="$1"
dbtool="$2"
. "$(cd "$(dirname "$0")/.." && pwd)/lock_holder.sh"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

"$dbtool" create macro.zdb || fail "dbtool create"
mkdir -p config/zolvin
printf 'Search=0\nDefDB=1\n%s/macro.zdb,MACRO,T,1,,,""\n' "$work" > config/zolvin/qzDB.ini

# Series P = 7 * @trend + the number of the series, so each record is its own.
for letter in a b; do
    {
        echo 'create u 20'
        echo 'for !i = 1 to 300'
        echo "  genr $letter{!i} = 7 * @trend + !i"
        echo "  store(d=macro) $letter{!i}"
        echo 'next'
    } > "store_$letter.prg"
done
printf 'run store_a.prg\n' | "$zolvin" > a.out 2>&1 &
pa=$!
printf 'run store_b.prg\n' | "$zolvin" > b.out 2>&1 &
pb=$!
wait "$pa"
ra=$?
wait "$pb"
rb=$?
[ "$ra" -eq 0 ] || fail "the A program: status $ra: $(tail -3 a.out)"
[ "$rb" -eq 0 ] || fail "the B program: status $rb: $(tail -3 b.out)"
[ "$(sqlite3 macro.zdb 'pragma integrity_check')" = "ok" ] || fail "integrity check"
count=$("$dbtool" list macro.zdb | wc -l)
[ "$count" -eq 600 ] || fail "$count records, expected 600"

# Each record read back against the values it was stored with: 0 differences.
{
    echo 'create u 20'
    echo 'for %p a b'
    echo '  for !i = 1 to 300'
    echo '    fetch(d=macro) {%p}{!i}'
    echo '    genr e = @abs({%p}{!i} - (7 * @trend + !i))'
    echo '    !d = @sum(e) + (@obs({%p}{!i}) <> 20)'
    echo '    statusline {%p}{!i} {!d}'
    echo '  next'
    echo 'next'
} > check.prg
printf 'run check.prg\n' | "$zolvin" > check.out 2>&1 || fail "reading back: $(tail -3 check.out)"
[ "$(grep -c ' 0$' check.out)" -eq 600 ] || fail "records differ: $(grep -v ' 0$' check.out | head -3)"

# Each program again, now storing all its series with one STORE (one connection held for the
# whole command) and fetching them back with one FETCH, while the other does the same: both
# exit 0, the file stays whole and every record reads back equal.
for letter in a b; do
    {
        echo 'create u 20'
        echo 'for !i = 1 to 300'
        echo "  genr $letter{!i} = 7 * @trend + !i + 0.5"
        echo 'next'
        echo "store(d=macro) $letter*"
        echo "fetch(d=macro) $letter*"
        echo "store(d=macro) $letter*"
    } > "whole_$letter.prg"
done
printf 'run whole_a.prg\n' | "$zolvin" > whole_a.out 2>&1 &
pa=$!
printf 'run whole_b.prg\n' | "$zolvin" > whole_b.out 2>&1 &
pb=$!
wait "$pa"
ra=$?
wait "$pb"
rb=$?
[ "$ra" -eq 0 ] || fail "the A program's one STORE: status $ra: $(tail -3 whole_a.out)"
[ "$rb" -eq 0 ] || fail "the B program's one STORE: status $rb: $(tail -3 whole_b.out)"
[ "$(sqlite3 macro.zdb 'pragma integrity_check')" = "ok" ] || fail "integrity check (one STORE)"
sed -e 's/(7 \* @trend + !i)/(7 * @trend + !i + 0.5)/' check.prg > check_whole.prg
printf 'run check_whole.prg\n' | "$zolvin" > check_whole.out 2>&1 ||
    fail "reading back (one STORE): $(tail -3 check_whole.out)"
[ "$(grep -c ' 0$' check_whole.out)" -eq 600 ] ||
    fail "records differ (one STORE): $(grep -v ' 0$' check_whole.out | head -3)"

# A write lock held elsewhere: 477 after the wait, exit status 1, no record.
"$dbtool" create locked.zdb || fail "dbtool create locked.zdb"
printf 'Search=0\nDefDB=1\n%s/locked.zdb,LOCKED,T,1,,,""\n' "$work" > config/zolvin/qzDB.ini
printf 'create u 20\ngenr x = 1\nstore(d=locked) x\n' > locked.prg
# The sqlite3 shell reads its statements from a pipe kept open until the store has failed, and
# commits then. Its answer to the SELECT after BEGIN says the lock is held.
hold_write_lock locked.zdb
start=$(date +%s%N)
printf 'run locked.prg\n' | ZOLVIN_DB_LOCK_WAIT=2000 "$zolvin" > locked.out 2> locked.err
rc=$?
waited=$((($(date +%s%N) - start) / 1000000))
echo "COMMIT;" >&3
exec 3>&-
wait "$holder"
[ "$rc" -eq 1 ] || fail "exit status $rc under another process's lock"
[ "$waited" -ge 2000 ] || fail "the store gave up after $waited ms"
grep -q 'Database Error: the database file .*locked.zdb is locked by another process' locked.err ||
    fail "message: $(cat locked.err)"
[ -z "$("$dbtool" list locked.zdb)" ] || fail "a record was stored: $("$dbtool" list locked.zdb)"
[ "$(sqlite3 locked.zdb 'pragma integrity_check')" = "ok" ] || fail "integrity check after the lock"

exit $status
