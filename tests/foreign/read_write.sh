#!/bin/sh
# read_write.sh: WRITE and READ of text files through zolvin: a program writes two series
# (one NA) as CSV, reads the file into a new workfile and writes it again; the two files
# equal the file written by hand. Piped input: a missing file is error 9 and a failed run;
# a pipe named as the file is refused at once.
# Usage: read_write.sh ZOLVIN
# ctest timeout: 120
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

cat > round.prg <<'PRG'
create u 4
genr x = @trend / 4
genr y = x * 2
smpl 3 3
genr y = na
smpl @all
write(d=c) out.csv x y
create u 4
read out.csv 2
write(d=c) out2.csv x y
PRG
# By hand: @TREND is 0, 1, 2, 3.
printf 'X,Y\n0,0\n0.25,0.5\n0.5,NA\n0.75,1.5\n' > expected.csv

"$zolvin" round.prg > round.out 2> round.err || fail "round.prg: exit status $?: $(cat round.err)"
cmp -s out.csv expected.csv || fail "out.csv: $(cat out.csv)"
cmp -s out2.csv out.csv || fail "out2.csv: $(cat out2.csv)"

printf 'CREATE U 4\nREAD nosuch.csv 2\n' | "$zolvin" > missing.out 2> missing.err
rc=$?
[ "$rc" -ne 0 ] || fail "missing file: exit status 0"
grep -q "not found on disk" missing.err || fail "missing file: $(cat missing.err)"

mkfifo pipe.csv || exit 1
printf 'CREATE U 4\nREAD pipe.csv 2\n' | timeout 20 "$zolvin" > pipe.out 2> pipe.err
rc=$?
[ "$rc" -ne 124 ] || fail "READ of a pipe still waiting after 20 s"
grep -q "Not a regular file" pipe.err || fail "READ of a pipe: $(cat pipe.err)"
printf 'CREATE U 4\nGENR X = 1\nWRITE pipe.csv X\n' | timeout 20 "$zolvin" > pipe.out 2> pipe.err
rc=$?
[ "$rc" -ne 124 ] || fail "WRITE to a pipe still waiting after 20 s"
grep -q "Not a regular file" pipe.err || fail "WRITE to a pipe: $(cat pipe.err)"
[ -p pipe.csv ] || fail "pipe.csv is no longer a pipe"

# The matrix procedures: M.WRITE writes the columns, M2.READ reads them back.
printf 'CREATE U 3\nMATRIX(3,2) M\nM.FILL 1,2,3,4.5,5,0.1\nM.WRITE mm.csv\nMATRIX(3,2) M2\nM2.READ mm.csv\n= M2\n' |
    "$zolvin" > matrix.out 2> matrix.err || fail "matrix transfer: $(cat matrix.err)"
printf '1\t4.5\n2\t5\n3\t0.1\n' | cmp -s - mm.csv || fail "mm.csv: $(cat mm.csv)"
grep -q '^   R3     3.000000    0.100000$' matrix.out || fail "M2 read back: $(cat matrix.out)"

exit $status
