#!/bin/sh
# object_record.sh: a model's record is the one written by hand from the record's offset table
# (object_record.golden, made by model/testdata/model_image_seeds.py: the bytes of the one-object
# image after its 144-byte header). A first process declares M1, sets its options and a scenario
# HIGH with overrides and an exclusion, stores it as an individual file (STORE(I) writes M1.DBL)
# and into a new database, and saves the workfile. A second process loads the workfile (a new
# scenario named HIGH is refused with 870: the loaded model has it), stores the loaded M1 as M6,
# fetches M1 from the database into a new workfile and stores it as M5. All three files hold
# the golden bytes.
# Usage: object_record.sh ZOLVIN
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

cat > first.prg <<'PRG'
create u 4
model m1
m1.solveopt(d=s, o=n, c=1e-10, m=500, r=2000, b=0.9)
m1.scenario(n, a=hi) high
m1.override x y
m1.exclude(m) z(1 2)
store(i) m1
dbcreate m.zdb as mdb
store(d=mdb) m1
save t
PRG
"$zolvin" < first.prg > first.out 2> first.err || fail "first: exit status $?: $(cat first.err)"
[ ! -s first.err ] || fail "first: standard error: $(cat first.err)"

cat > second.prg <<'PRG'
load t
m1.scenario(n) high
rename m1 m6
store(i) m6
dbopen m.zdb as mdb
create u 5
fetch(d=mdb) m1
rename m1 m5
store(i) m5
PRG
"$zolvin" --max-errors 5 < second.prg > second.out 2> second.err
[ "$(cat second.err)" = "line 2: Scenario already exists - high" ] ||
    fail "second: standard error: $(cat second.err)"

golden "$here/object_record.golden" | tr -d '\n' > golden.hex
for file in M1.dbl M6.dbl M5.dbl; do
    [ -f "$file" ] || fail "$file was not written"
    od -An -tx1 -v -j 144 "$file" | tr -d ' \n' > "$file.hex"
    cmp -s golden.hex "$file.hex" || fail "$file does not hold the golden record"
done
