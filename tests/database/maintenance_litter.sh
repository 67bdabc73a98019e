#!/bin/sh
# maintenance_litter.sh: nothing outlives a database operation beside its files. DBCOPY and
# DBREBUILD leave no -wal or -shm of their source at a normal exit; the temporary files a
# killed process left beside a target (named ".NAME.PID-N.tmp", with the companions of a
# database made under that name) go at the next DBCOPY, DBREBUILD or DBCREATE of that target,
# and at the next open of that database; a killed STORE(I)'s at the next STORE(I) or FETCH(I)
# of that file. The killed process is stood in for by a process id that has ended, and then
# DBCOPY and DBREBUILD are killed for real while they write. Usage: maintenance_litter.sh ZOLVIN
# ctest timeout: 300
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

mkdir d
cd d || exit 1
"$zolvin" -e 'create u 4' -e 'genr x = @trend + 1' -e 'dbcreate a.zdb' -e 'store(d=a.zdb) x' \
    -e 'close a' > ../make.out 2>&1 || fail "making: $(cat ../make.out)"
"$zolvin" -e 'dbcopy a.zdb b.zdb' > ../copy.out 2>&1 || fail "dbcopy: $(cat ../copy.out)"
"$zolvin" -e 'dbrebuild a.zdb c.zdb' > ../rebuild.out 2>&1 || fail "dbrebuild: $(cat ../rebuild.out)"
[ "$(ls -A | tr '\n' ' ')" = "a.zdb b.zdb c.zdb " ] || fail "after copy and rebuild: $(ls -A)"
"$zolvin" -e 'create u 4' -e 'fetch(d=b.zdb) x' -e 'scalar s = @sum(x)' -e 'show s' \
    > ../fetch.out 2>&1 || fail "the copy: $(cat ../fetch.out)"
grep -qx 'Scalar S = 10' ../fetch.out || fail "the copy's X: $(cat ../fetch.out)"

# A process id that no longer runs.
dead=$(sh -c 'echo $$')
while kill -0 "$dead" 2> /dev/null; do dead=$(sh -c 'echo $$'); done
litter() {
    for suffix in "" -wal -shm -journal; do
        : > ".$1.$dead-1.tmp$suffix"
    done
}
litter b.zdb
litter c.zdb
litter e.zdb
litter X.db
# A live process's temporary stays: this shell's.
: > ".b.zdb.$$-1.tmp"
"$zolvin" -e 'dbcopy a.zdb b.zdb' > ../copy2.out 2>&1 || fail "dbcopy again: $(cat ../copy2.out)"
rm -f c.zdb
"$zolvin" -e 'dbrebuild a.zdb c.zdb' > ../rebuild2.out 2>&1 ||
    fail "dbrebuild again: $(cat ../rebuild2.out)"
"$zolvin" -e 'dbcreate e.zdb' > ../create.out 2>&1 || fail "dbcreate: $(cat ../create.out)"
"$zolvin" -e 'create u 4' -e 'genr x = 1' -e 'store(i) x' > ../store.out 2>&1 ||
    fail "store(i): $(cat ../store.out)"
[ "$(ls -A | tr '\n' ' ')" = ".b.zdb.$$-1.tmp X.db a.zdb b.zdb c.zdb e.zdb " ] ||
    fail "left beside the targets: $(ls -A | tr '\n' ' ')"

# Opening a database removes its stale temporaries too, a read as much as a write, and so
# does fetching an individual file; neither leaves a companion behind.
litter a.zdb
litter b.zdb
litter X.db
"$zolvin" -e 'create u 4' -e 'fetch(d=a.zdb) x' > ../open.out 2>&1 || fail "fetch from a: $(cat ../open.out)"
"$zolvin" -e 'create u 4' -e 'genr y = 2' -e 'store(d=b.zdb) y' > ../write.out 2>&1 ||
    fail "store into b: $(cat ../write.out)"
"$zolvin" -e 'create u 4' -e 'fetch(i) x' > ../fetchi.out 2>&1 || fail "fetch(i) x: $(cat ../fetchi.out)"
[ "$(ls -A | tr '\n' ' ')" = ".b.zdb.$$-1.tmp X.db a.zdb b.zdb c.zdb e.zdb " ] ||
    fail "left after opening the targets: $(ls -A | tr '\n' ' ')"

# Real kills: DBCOPY over B and DBREBUILD into C of a 32 MB database, killed by SIGKILL as
# soon as their temporary appears beside the target, leave it there, partly written; the next
# open of B (a FETCH) and the next DBREBUILD into C remove it, with its companions, and B
# stays whole.
rm -f b.zdb c.zdb ".b.zdb.$$-1.tmp"
"$zolvin" -e 'create u 4' -e 'matrix(4000,1000) m = 1' -e 'store(d=a.zdb) m' > ../big.out 2>&1 ||
    fail "the large database: $(cat ../big.out)"
cp a.zdb b.zdb
caught=0
for command in 'dbcopy a.zdb b.zdb' 'dbrebuild a.zdb c.zdb' 'dbcopy a.zdb b.zdb' \
    'dbrebuild a.zdb c.zdb'; do
    "$zolvin" -e "$command" > ../killed.out 2>&1 &
    pid=$!
    tries=0
    while [ -z "$(ls -A | grep '^\.[bc]\.zdb\.')" ] && [ "$tries" -lt 2000 ] &&
        kill -0 "$pid" 2> /dev/null; do
        sleep 0.005
        tries=$((tries + 1))
    done
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    [ -n "$(ls -A | grep '^\.[bc]\.zdb\.')" ] && caught=$((caught + 1))
    "$zolvin" -e 'create u 4' -e 'fetch(d=b.zdb) x' -e 'scalar s = @sum(x)' -e 'show s' \
        > ../after.out 2>&1 || fail "$command killed: B after it: $(cat ../after.out)"
    grep -qx 'Scalar S = 10' ../after.out || fail "$command killed: B's X: $(cat ../after.out)"
    rm -f c.zdb
    "$zolvin" -e 'dbrebuild a.zdb c.zdb' > ../again.out 2>&1 ||
        fail "$command killed: dbrebuild: $(cat ../again.out)"
    rm -f c.zdb
    leftover=$(ls -A | grep '^\.' || true)
    [ -z "$leftover" ] || fail "$command killed: left: $leftover"
done
# A kill that came after the command ended tests nothing; most come while it writes.
[ "$caught" -ge 2 ] || fail "only $caught of 4 kills came while a temporary was being written"

exit $status
