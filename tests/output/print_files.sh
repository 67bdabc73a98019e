#!/bin/sh
# print_files.sh: PRINT on the printer "PDF file" chosen in the settings, from a program run by
# zolvin (print_files.prg, written below): a 5 x 40 matrix M and a 3 x 2 table T1 become M.pdf and T1.pdf in
# the default folder; between OUTPUT(T) and OUTPUT OFF a print goes to the text file instead.
# Worked by hand on letter paper (PAPERSIZE=letter, 600 units per inch): the text body is
# 4,500 units wide; the table font's characters are 46 units wide, so M's label column (8
# characters, 368 units, repeated in every band) and 7 of its 12-character number columns
# (552 units each: 368 + 7 x 552 = 4,232 < 4,500, an eighth passes it) fill a band: 40
# columns print in 6 bands (7, 7, 7, 7, 7 and 5 columns). Each band is 6 lines (the heading
# and 5 rows) and the next follows 3 lines lower while 6 lines remain, so the 6 bands take
# 6 x 9 - 3 = 51 lines of one page (a page has 57). T1 is one band of 3 lines on one page.
# Group: output. Usage: print_files.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
need_pdf_tools
# ctest skip: 77
export PAPERSIZE=letter
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Printers]\r\nPrinter=PDF file\r\nDriver=PDF\r\nPort=file\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cat > print_files.prg << 'PROGRAM'
create u 10
matrix(5,40) m
m(2,3) = 7
table(3,2) t1
t1(1,1) = "item"
t1(1,2) = "cost"
t1(2,1) = "bread"
t1(2,2) = "2.5"
t1(3,1) = "milk"
t1(3,2) = "1.25"
print m
print t1
output(t) out.txt
print m
output off
PROGRAM

"$zolvin" print_files.prg > out 2> err || { fail "exit status $?: $(cat err)"; exit 1; }

for name in M T1; do
    [ -f "$name.pdf" ] || fail "no $name.pdf"
    pages=$(pdfinfo "$name.pdf" | sed -n 's/^Pages: *//p')
    [ "$pages" = 1 ] || fail "$name.pdf has $pages pages, not 1"
done
ls -a | grep -q '\.tmp$' && fail "a temporary file is left"

# M: every band repeats the row labels; the bands hold C1 .. C40 once each.
pdftotext -layout M.pdf m.txt || fail "M.pdf does not read"
[ "$(grep -c 'R5' m.txt)" -eq 6 ] || fail "R5 not in 6 bands: $(cat m.txt)"
for column in C1 C7 C8 C14 C36 C40; do
    [ "$(grep -cw "$column" m.txt)" -eq 1 ] || fail "$column not once in M.pdf"
done
grep -Eq '^ *C36 +C37 +C38 +C39 +C40 *$' m.txt || fail "the last band is not C36 .. C40"
grep -Eq '^ *R2 +0\.000000 +0\.000000 +7\.000000 ' m.txt || fail "no row R2 with 7 third"

# T1: each row's cells on its line.
pdftotext -layout T1.pdf t1.txt || fail "T1.pdf does not read"
grep -Eq '^ *item +cost *$' t1.txt || fail "no line item cost"
grep -Eq '^ *bread +2\.5 *$' t1.txt || fail "no line bread 2.5"
grep -Eq '^ *milk +1\.25 *$' t1.txt || fail "no line milk 1.25"

# out.txt: M's text form once: its title, a rule, the heading, the 5 rows and the closing
# rule, each of 40 numbers, then three blank lines; CR LF line ends.
tr -d '\r' < out.txt > out.lf
[ "$(wc -l < out.lf)" -eq 12 ] || fail "out.txt is not 12 lines: $(cat out.lf)"
[ "$(sed -n 1p out.lf | tr -d ' ')" = M ] || fail "out.txt does not start with the title M"
[ "$(grep -c '^=\{100,\}$' out.lf)" -eq 2 ] || fail "out.txt has not 2 rules"
[ "$(grep -Ec '^ +R[1-5]( +[0-9]\.000000){40} *$' out.lf)" -eq 5 ] || fail "out.txt has not 5 rows"
grep -Eq '^ +C1( +C[0-9]+){39} *$' out.lf || fail "out.txt has no heading C1 .. C40"
[ "$(grep -c 'R1' out.lf)" -eq 1 ] || fail "M printed more than once into out.txt"
exit $status
