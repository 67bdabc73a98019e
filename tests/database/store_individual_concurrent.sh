#!/bin/sh
# store_individual_concurrent.sh: two programs merging into the same individual .DB files at
# once lose neither merge. Files X1.db ... X30.db hold one value (observation 20); program A
# stores X{!i} valued 1 on observations 1-9 with STORE(I), program B valued 2 on observations
# 10-19, both into every file in turn, at the same time, in several trials. Each merge reads
# the file, merges and replaces it under the file's update lock, so every file ends with both
# spans (A's 9 ones, B's 10 twos and the stored 7), or the program that could not take the
# lock stops with the lock error and the files it had not reached lack its span. The counts
# are worked out by hand from the spans. Usage: store_individual_concurrent.sh ZOLVIN
# ctest timeout: 300
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

files=30
trials=4
# The program of one writer: series valued $2 on observations $3 to $4, merged into each
# file, a status line after each.
writer() {
    {
        echo 'create u 20'
        echo "for !i = 1 to $files"
        echo "  genr x{!i} = na"
        echo "  smpl $3 $4"
        echo "  genr x{!i} = $2"
        echo '  smpl @all'
        echo "  store(i) x{!i}"
        echo "  statusline stored $1 {!i}"
        echo 'next'
    } > "$1.prg"
}
writer a 1 1 9
writer b 2 10 19
{
    echo 'create u 20'
    echo "for !i = 1 to $files"
    echo '  genr x{!i} = na'
    echo '  smpl 20 20'
    echo '  genr x{!i} = 7'
    echo '  smpl @all'
    echo '  store(i, o) x{!i}'
    echo 'next'
} > seed.prg
# The check: per file the count of ones, of twos and of sevens.
{
    echo 'create u 20'
    echo "for !i = 1 to $files"
    echo '  fetch(i) x{!i}'
    echo '  genr ones = x{!i} = 1'
    echo '  genr twos = x{!i} = 2'
    echo '  genr sevens = x{!i} = 7'
    echo '  !a = @sum(ones)'
    echo '  !b = @sum(twos)'
    echo '  !c = @sum(sevens)'
    echo '  statusline counts {!i} {!a} {!b} {!c}'
    echo 'next'
} > check.prg

# The last file a writer reported stored; 0 when none.
last_stored() {
    grep -o "stored $1 [0-9]*" "$2" | tail -1 | sed 's/.* //' | grep . || echo 0
}

trial=1
while [ "$trial" -le "$trials" ]; do
    rm -f X*.db
    "$zolvin" seed.prg > seed.out 2>&1 || fail "seeding: $(tail -3 seed.out)"
    ZOLVIN_DB_LOCK_WAIT=3000 "$zolvin" a.prg > a.out 2>&1 &
    pa=$!
    ZOLVIN_DB_LOCK_WAIT=3000 "$zolvin" b.prg > b.out 2>&1 &
    pb=$!
    wait "$pa"
    ra=$?
    wait "$pb"
    rb=$?
    lasta=$files
    lastb=$files
    # A writer that stopped did so on the lock error, and only on it.
    if [ "$ra" -ne 0 ]; then
        grep -q 'is locked by another process' a.out || fail "trial $trial: A failed: $(tail -3 a.out)"
        lasta=$(last_stored a a.out)
    fi
    if [ "$rb" -ne 0 ]; then
        grep -q 'is locked by another process' b.out || fail "trial $trial: B failed: $(tail -3 b.out)"
        lastb=$(last_stored b b.out)
    fi
    "$zolvin" check.prg > check.out 2>&1 || fail "trial $trial: reading back: $(tail -3 check.out)"
    i=1
    while [ "$i" -le "$files" ]; do
        ones=0
        twos=0
        [ "$i" -le "$lasta" ] && ones=9
        [ "$i" -le "$lastb" ] && twos=10
        grep -qx "counts $i $ones $twos 1" check.out ||
            fail "trial $trial: X$i: $(grep "^counts $i " check.out), expected $ones ones, $twos twos, 1 seven"
        i=$((i + 1))
    done
    # Nothing is left beside the files.
    leftover=$(ls -A | grep '^\.' || true)
    [ -z "$leftover" ] || fail "trial $trial: left beside the files: $leftover"
    trial=$((trial + 1))
done

exit $status
