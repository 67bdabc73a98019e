'! Runs the program below as a program file over the mtcars and warpbreaks fixtures
'! (stats/category/testdata). The tables must equal the golden ones, written by hand: cyl counts
'! 11, 7, 14 of 32 (34.38, 21.88, 43.75 percent; cumulative 11, 18, 32), breaks in the bins [0,
'! 20) to [60, 80) with 16, 29, 7 and 2 of 54 as R's table(cut(breaks, seq(0, 100, 20), right =
'! FALSE)). The frozen table T1 comes back from the saved workfile unchanged. V=ABC stops the
'! program with the evaluation's error and no table. The date and time of the tables' header are
'! written DATE and TIME.
'! fixture: stats/category/testdata/mtcars.csv stats/category/testdata/warpbreaks.csv
'! file:
'! status: nonzero
' one_way_tables: frequency tables of mtcars' cylinders and warpbreaks' breaks, a frozen table
' saved with its workfile and shown again after a reload, and an option value that fails.
' Group: stats. Run as a program file.
create cars u 32
read mtcars.csv 4
cyl.freq
freeze(t1) cyl.freq
save cars
create looms u 54
read warpbreaks.csv 3
breaks.freq
breaks.freq(nocum)
tension.freq(noct, nopct)
close cars
load cars
show t1
cyl.freq(v=abc)
cyl.freq
