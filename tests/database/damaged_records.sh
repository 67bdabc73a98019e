#!/bin/sh
# damaged_records.sh: a damaged record in a database is the file's fault, never an internal
# error. A graph is stored, then single bytes of its image are changed with the sqlite3 shell
# (places found by mutating the image at random: a plotted series whose value count does not
# match, a record read past its end, a graph object with more children than its record holds,
# an axis without its font); FETCH and SHOW of each either work or fail with 491 "does not meet
# databank file specification", never with an internal error or a signal. A records table
# that lost its key is reported by the check and refused for writing.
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
"$zolvin" -e 'dbrebuild k.zdb sound.zdb' -e 'close sound' > rebuild.out 2>&1 ||
    fail "dbrebuild: $(cat rebuild.out)"
"$zolvin" -e 'create u 4' -e 'fetch(d=sound.zdb) gr2 y' -e 'scalar s = @sum(y)' -e 'show s' \
    -e 'dbopen sound.zdb' -e 'show sound::.check' > sound.out 2>&1 || fail "the rebuilt copy: $(cat sound.out)"
grep -qx 'Scalar S = 12' sound.out || fail "the rebuilt copy's Y: $(cat sound.out)"
grep -q 'No errors were found in' sound.out || fail "the rebuilt copy's check: $(cat sound.out)"

exit $status
