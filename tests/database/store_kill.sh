#!/bin/sh
# store_kill.sh: stores killed at any moment leave every record whole. A program stores X1 ...
# X300 one by one with STORE(O, D=MACRO) over older values, a STATUSLINE after each, and is
# killed by SIGKILL at 30 seeded moments: the database passes its integrity check, every record
# holds all old or all new values, and every X reported stored holds the new ones. Then
# STORE(I) X over an existing X.db is killed likewise: the file is the old one or the new one,
# and the next store leaves no temporary beside it. Usage: store_kill.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 600
# ctest label: slow
# ctest build: normal
# In the normal build alone: under the sanitizers each of its 75 processes costs several times
# its work in start-up and leak checks, 40 of them die by SIGKILL before the leak check runs,
# and what it checks (whole records, the old file or the new) is the file's, not the memory's;
# the same STORE and FETCH paths run under the sanitizers in store_concurrent.sh,
# store_individual_concurrent.sh and the database tests.
zolvin="$1"
dbtool="$2"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

"$dbtool" create macro.zdb || fail "dbtool create"
mkdir -p config/zolvin
printf 'Search=0\nDefDB=1\n%s/macro.zdb,MACRO,T,1,,,""\n' "$work" > config/zolvin/qzDB.ini

# The old values: every X holds 1.
{
    echo 'create u 10'
    echo 'for !i = 1 to 300'
    echo '  genr x{!i} = 1'
    echo 'next'
    echo 'store(o, d=macro) x*'
} > old.prg
printf 'run old.prg\n' | "$zolvin" > old.out 2>&1 || fail "storing the old values: $(cat old.out)"
cp macro.zdb macro.old

# The new values, 2 (and 3 at the tenth observation, so a record cannot look whole by chance).
{
    echo 'create u 10'
    echo 'for !i = 1 to 300'
    echo '  genr x{!i} = 2 + (@trend = 9)'
    echo '  store(o, d=macro) x{!i}'
    echo '  statusline stored x{!i}'
    echo 'next'
} > new.prg
# Reads every record back: "xN min max".
{
    echo 'create u 10'
    echo 'for !i = 1 to 300'
    echo '  fetch(d=macro) x{!i}'
    echo '  !lo = @min(x{!i})'
    echo '  !hi = @max(x{!i})'
    echo '  statusline x{!i} {!lo} {!hi}'
    echo 'next'
} > check.prg

# How long an uninterrupted run takes (milliseconds), to spread the kills over it.
start=$(date +%s%N)
printf 'run new.prg\n' | "$zolvin" > full.out 2>&1 || fail "an uninterrupted run: $(tail -3 full.out)"
span=$((($(date +%s%N) - start) / 1000000))
[ "$span" -gt 0 ] || span=1000
[ -n "$STORE_KILL_TRACE" ] && echo "span $span ms"

seed=1
while [ "$seed" -le 30 ]; do
    cp macro.old macro.zdb
    delay=$(awk -v s="$seed" -v span="$span" 'BEGIN { srand(s); printf "%.3f", rand() * span / 1000 }')
    printf 'run new.prg\n' | "$zolvin" > killed.out 2>&1 &
    pid=$!
    sleep "$delay"
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    [ "$(sqlite3 macro.zdb 'pragma integrity_check')" = "ok" ] ||
        fail "seed $seed: integrity check"
    printf 'run check.prg\n' | "$zolvin" > check.out 2>&1 || fail "seed $seed: reading back: $(tail -3 check.out)"
    awk '$1 ~ /^x[0-9]+$/ && !(($2 == 1 && $3 == 1) || ($2 == 2 && $3 == 3)) { print; bad = 1 }
         END { exit bad }' check.out > torn.out || fail "seed $seed: torn records: $(head -3 torn.out)"
    # Every X the killed run reported stored reads back new: one pass over both files (a grep
    # for each of up to 300 names cost the test more processes than its own stores).
    awk 'FNR == NR { read[$0] = 1; next }
         $1 == "stored" && !(($2 " 2 3") in read) { print $2; bad = 1 }
         END { exit bad }' check.out killed.out > unstored.out ||
        fail "seed $seed: reported stored but not new: $(head -3 unstored.out | tr '\n' ' ')"
    [ -n "$STORE_KILL_TRACE" ] && echo "seed $seed: $(grep -c '^stored' killed.out) reported, $(grep -c ' 2 3$' check.out) new"
    seed=$((seed + 1))
done

# A .DB text file: the old one or the new one, never a part.
printf 'create u 2000\ngenr x = 1\nstore(i) x\n' > oldfile.prg
printf 'run oldfile.prg\n' | "$zolvin" > oldfile.out 2>&1 || fail "X.db: $(cat oldfile.out)"
cp X.db X.old
printf 'create u 2000\ngenr x = 2\nfor !i = 1 to 50\n  store(i, o) x\nnext\n' > newfile.prg
printf 'run newfile.prg\n' | "$zolvin" > newfile.out 2>&1 || fail "X.db new: $(cat newfile.out)"
tail -n 2000 X.db | sort -u > X.values
[ "$(cat X.values)" = "2" ] || fail "X.db new values: $(head -3 X.values)"
cp X.db X.new
seed=1
while [ "$seed" -le 10 ]; do
    cp X.old X.db
    delay=$(awk -v s="$seed" 'BEGIN { srand(s); printf "%.3f", rand() * 0.5 }')
    printf 'run newfile.prg\n' | "$zolvin" > killed.out 2>&1 &
    pid=$!
    sleep "$delay"
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    tail -n 2000 X.db | sort -u > X.values
    [ "$(cat X.values)" = "1" ] || [ "$(cat X.values)" = "2" ] ||
        fail "seed $seed: X.db is neither old nor new"
    seed=$((seed + 1))
done
printf 'run newfile.prg\n' | "$zolvin" > after.out 2>&1 || fail "the next store: $(cat after.out)"
leftover=$(ls -A | grep '^\.X\.db\..*\.tmp$' || true)
[ -z "$leftover" ] || fail "temporaries left beside X.db: $leftover"

exit $status
