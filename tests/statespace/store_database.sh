#!/bin/sh
# store_database.sh: state spaces move through databases and individual files as records of their
# own. STORE(D=MACRO) SS1 SS2 into a new database; in a new workfile FETCH gives SS1 back with its
# text; COPY SS1 MACRO::SS3 adds a third record and SHOW MACRO:: lists the three as sspace;
# STORE(I) SS1 writes SS1.dbp, the same image as the database's record of SS1 (dumped by
# dbtool). A damaged database record (its message count past the record's end) and a damaged
# individual file (the message count -1, the hand-made image
# sspace_bad_negative of statespace/testdata/statespace_image_seeds.py) are refused and make no
# object: the record's format error 502 reaches the user as the fetch's 491 "does not meet
# databank file specification" with the record's reason, as for every image from a file or a
# database. The expected lines were written by hand.
# Usage: store_database.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 120
zolvin="$1"
dbtool="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

cat > first.prg <<'PRG'
create a 1871 1970
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
sspace ss2
ss2.append @signal y = s + [var = 1]
ss2.append @state s = s(-1)
dbcreate m.zdb as macro
store(d=macro) ss1 ss2
create a 1871 1970
fetch(d=macro) ss1
ss1.spec
copy ss1 macro::ss3
show macro::
store(i) ss1
PRG
"$zolvin" < first.prg > first.out 2> first.err || fail "first: exit status $?: $(cat first.err)"
[ ! -s first.err ] || fail "first: standard error: $(cat first.err)"
cat > first.expected <<'OUT'
 Range:  1871 1970
 Sample: 1871 1970
Select name, type Order By name
Displayed: 0 of 0    Packable space: 0%
 Range:  1871 1970
 Sample: 1871 1970
@signal nile = sv1 + [var = exp(c(1))]
@state sv1 = sv1(-1) + [var = exp(c(2))]
Select name, type Order By name
Displayed: 3 of 3    Packable space: 0%
SS1                      sspace
SS2                      sspace
SS3                      sspace
OUT
diff -u first.expected first.out || fail "first: standard output differs"

[ -f SS1.dbp ] || fail "STORE(I) wrote no SS1.dbp: $(ls)"
"$dbtool" dump m.zdb SS1 > record.bin || fail "dbtool dump failed"
cmp -s SS1.dbp record.bin || fail "SS1.dbp is not the image of the database's record"

# The database's record of SS1 with its message count (86 bytes into the record, whose place
# the image's header entry gives at offset 58) set to 200, past the record's end: FETCH refuses
# it and makes no object.
if command -v sqlite3 > /dev/null; then
    at=$(od -An -tu4 -j 58 -N 4 SS1.dbp | tr -d ' ')
    cp m.zdb d.zdb
    sqlite3 d.zdb "UPDATE records SET image = substr(image, 1, $at + 86) || x'C800' ||
        substr(image, $at + 89) WHERE name = 'SS1';" || fail "sqlite3 on the record"
    "$zolvin" --max-errors 5 -e 'create a 1871 1970' -e 'fetch(d=d.zdb) ss1' -e 'show ss1' > damaged.out \
        2> damaged.err
    grep -q "SS1 does not meet databank file specification - a state-space record of .* bytes holding 200 messages" damaged.err ||
        fail "the damaged record: $(cat damaged.err)"
    grep -q "SS1 is not defined" damaged.err || fail "an object was made: $(cat damaged.err)"
else
    echo "no sqlite3 shell: the damaged database record is not tried"
fi

cp "$here/../../workfile/store/fuzz_corpus/image_reader_fuzz/sspace_bad_negative" BAD.dbp
cat > second.prg <<'PRG'
create a 1871 1970
fetch bad
show bad
PRG
"$zolvin" --max-errors 5 < second.prg > second.out 2> second.err
grep -q "^line 2: .*BAD.dbp does not meet databank file specification - a state-space record with -1 messages and 20 options$" second.err ||
    fail "second: the damaged file: $(cat second.err)"
grep -q "^line 3: BAD" second.err || fail "second: an object was made: $(cat second.err)"

exit $status
