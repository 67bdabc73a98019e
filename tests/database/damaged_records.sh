#!/bin/sh
# damaged_records.sh: a damaged record in a database is the file's fault, never an internal
# error. A graph is stored, then single bytes of its image are changed with the sqlite3 shell
# (places found by mutating the image at random: a plotted series whose value count does not
# match, a record read past its end, a graph object with more children than its record holds,
# an axis without its font); FETCH and SHOW of each either work or fail with 491 "does not meet
# databank file specification", never with an internal error or a signal. A records table
# that lost its key is reported by the check and by DBOPEN and refused for writing; a name it
# holds twice is refused by FETCH, and a name in lower case or none is not listed. A record
# whose image is another object's, or has bytes after its end, is refused with 491.
# Usage: damaged_records.sh ZOLVIN
# ctest timeout: 300
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

if ! command -v sqlite3 > /dev/null; then
    echo "SKIP: no sqlite3 shell"
    exit 0
fi
"$zolvin" -e 'create u 4' -e 'genr x = @trend' -e 'graph gr.line x' -e 'dbcreate a.zdb' \
    -e 'store(d=a.zdb) gr' -e 'close a' > make.out 2>&1 || fail "making: $(cat make.out)"
refused=0
for change in 732:CE 54:ED 774:45 733:97 958:B9 37:D6 716:B8 638:5E; do
    at=${change%%:*}
    byte=${change##*:}
    cp a.zdb m.zdb
    sqlite3 m.zdb "UPDATE records SET image = substr(image, 1, $at) || x'$byte' ||
        substr(image, $at + 2) WHERE name = 'GR';" || fail "sqlite3 on $change"
    "$zolvin" -e 'create u 4' -e 'fetch(d=m.zdb) gr' -e 'show gr' > show.out 2> show.err
    rc=$?
    [ "$rc" -lt 128 ] || fail "$change: ended by signal $((rc - 128))"
    ! grep -q 'Internal Error' show.err || fail "$change: $(cat show.err)"
    grep -q 'GR does not meet databank file specification' show.err && refused=$((refused + 1))
done
# At least the four damages named above are found.
[ "$refused" -ge 4 ] || fail "only $refused damaged images refused"

# Images that are whole but not the record's: a graph's record holding the group's or the
# equation's image, a series' and a graph's record with 2 MB appended to a sound image, and an
# individual graph file likewise. Each is refused with 491, and nothing is fetched.
"$zolvin" -e 'create u 4' -e 'genr x = @trend' -e 'genr y = 2 * x + 1' -e 'group g x y' \
    -e 'equation eq.ls y c x' -e 'graph gr.line x' -e 'dbcreate t.zdb' \
    -e 'store(d=t.zdb) x gr g eq' -e 'store(i) gr' -e 'close t' > t.out 2>&1 ||
    fail "making t: $(cat t.out)"
for case in 'GR:g' 'GR:eq' 'X:junk' 'GR:junk'; do
    name=${case%%:*}
    from=${case##*:}
    cp t.zdb m.zdb
    if [ "$from" = junk ]; then
        change="image || randomblob(2097152)"
    else
        change="(SELECT image FROM records WHERE name = '$(echo "$from" | tr a-z A-Z)')"
    fi
    sqlite3 m.zdb "UPDATE records SET image = $change WHERE name = '$name';" ||
        fail "sqlite3 on $case"
    lower=$(echo "$name" | tr A-Z a-z)
    "$zolvin" -e 'create u 4' -e "fetch(d=m.zdb) $lower" > mismatch.out 2> mismatch.err &&
        fail "$case: fetched: $(cat mismatch.out)"
    grep -q "$name does not meet databank file specification" mismatch.err ||
        fail "$case: $(cat mismatch.err)"
done
head -c 2097152 /dev/urandom >> GR.dbg
"$zolvin" -e 'create u 4' -e 'fetch(i) gr' > junkfile.out 2> junkfile.err &&
    fail "a graph file with bytes after its image fetched: $(cat junkfile.out)"
grep -q 'GR.dbg does not meet databank file specification - 2097152 bytes follow the end of the image' \
    junkfile.err || fail "the graph file with bytes after its image: $(cat junkfile.err)"
# The sound records still fetch, by either road: X (0 ... 3) by the short one, the others and
# the members of G by the general one (Y = 2X + 1 sums to 16, EQ has 2 coefficients).
"$zolvin" -e 'create u 4' -e 'fetch(d=t.zdb) gr eq g' -e 'scalar n = eq.@ncoef + @sum(y)' \
    -e 'show n' -e 'delete x' -e 'fetch(d=t.zdb) x' -e 'scalar s = @sum(x)' -e 'show s' \
    > sound.out 2>&1 || fail "the sound records: $(cat sound.out)"
grep -qx 'Scalar N = 18' sound.out && grep -qx 'Scalar S = 6' sound.out ||
    fail "the sound records: $(cat sound.out)"

# A records table that lost its key (rebuilt by another program without it) holding X twice,
# a record without a name and one named in lower case: reading works, a STORE is refused,
# the check names each fault, and DBREBUILD makes a sound copy whose lower-case record is
# found by FETCH.
cp a.zdb k.zdb
"$zolvin" -e 'create u 4' -e 'genr y = 3' -e 'store(d=k.zdb) y' > y.out 2>&1 || fail "y: $(cat y.out)"
sqlite3 k.zdb "CREATE TABLE loose(name TEXT, type TEXT NOT NULL, freq TEXT, start TEXT, end TEXT,
    obs INTEGER, last_write TEXT, last_update TEXT, is_generated INTEGER, description TEXT,
    label TEXT, image BLOB NOT NULL);
    INSERT INTO loose SELECT * FROM records;
    INSERT INTO loose SELECT * FROM records WHERE name = 'Y';
    INSERT INTO loose SELECT 'gr2', type, freq, start, end, obs, last_write, last_update,
        is_generated, description, label, image FROM records WHERE name = 'GR';
    INSERT INTO loose SELECT NULL, type, freq, start, end, obs, last_write, last_update,
        is_generated, description, label, image FROM records WHERE name = 'Y';
    DROP TABLE records;
    ALTER TABLE loose RENAME TO records;" || fail "sqlite3 on the key"
"$zolvin" -e 'create u 4' -e 'genr z = 1' -e 'store(d=k.zdb) z' > key.out 2> key.err &&
    fail "a store into a table without its key succeeded"
grep -q 'k.zdb is damaged: its records table has lost its key' key.err ||
    fail "store's message: $(cat key.err)"
"$zolvin" -e 'dbopen k.zdb' -e 'show k::.check' > check.out 2> check.err
for fault in 'its records table has lost its key' '1 record(s) without a name' \
    '1 record(s) whose names are not upper case' '1 record(s) sharing a name with another'; do
    grep -q "$fault" check.err || fail "the check does not name '$fault': $(cat check.err)"
done
# DBOPEN alone says so, and lists only what FETCH finds: GR and Y twice of the five records,
# neither the record without a name nor the one in lower case.
"$zolvin" -e 'dbopen k.zdb' > open.out 2> open.err || fail "dbopen k: $(cat open.err)"
grep -q 'k.zdb is damaged: its records table has lost its key' open.err ||
    fail "dbopen does not name the lost key: $(cat open.err)"
grep -q 'Displayed: 3 of 5' open.out || fail "dbopen's list: $(cat open.out)"
grep -qi 'gr2' open.out && fail "dbopen lists gr2, which FETCH does not find: $(cat open.out)"
# Y, stored twice, is no record to fetch; GR, stored once, is.
"$zolvin" -e 'create u 4' -e 'fetch(d=k.zdb) y' > twice.out 2> twice.err &&
    fail "a record stored twice fetched: $(cat twice.out)"
grep -q "Y does not meet databank file specification - record 'Y' is stored more than once" \
    twice.err || fail "the record stored twice: $(cat twice.err)"
"$zolvin" -e 'create u 4' -e 'fetch(d=k.zdb) gr' > once.out 2>&1 || fail "GR of k: $(cat once.out)"
"$zolvin" -e 'dbrebuild k.zdb sound.zdb' -e 'close sound' > rebuild.out 2>&1 ||
    fail "dbrebuild: $(cat rebuild.out)"
"$zolvin" -e 'create u 4' -e 'fetch(d=sound.zdb) gr2 y' -e 'scalar s = @sum(y)' -e 'show s' \
    -e 'dbopen sound.zdb' -e 'show sound::.check' > sound.out 2>&1 || fail "the rebuilt copy: $(cat sound.out)"
grep -qx 'Scalar S = 12' sound.out || fail "the rebuilt copy's Y: $(cat sound.out)"
grep -q 'No errors were found in' sound.out || fail "the rebuilt copy's check: $(cat sound.out)"

exit $status
