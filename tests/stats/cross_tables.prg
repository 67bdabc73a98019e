'! Runs the program below as a program file over the mtcars fixture (stats/category/testdata). The
'! tables must equal the golden ones, written by hand from
'! stats/category/testdata/xtab_reference.py: cyl by gear counts 1 8 2 / 2 4 1 / 12 0 2 of 32,
'! expected counts 5.16 4.13 1.72 / 3.28 2.63 1.09 / 6.56 5.25 2.19, X2 18.036364 (df 4, p
'! 0.0012), G2 23.260355 (p 0.0001), Phi 0.750757, Cramer's V 0.530866, contingency coefficient
'! 0.600387, 6 of 9 expected counts below 5; with am as a layer the overall X2 49.249501 (df 12),
'! per table X2 8.972222 (am = 0), 3.845833 (am = 1) and 18.036364 (total). V=ABC stops the
'! program with the evaluation's error and no table. The date and time of the tables' header are
'! written DATE and TIME.
'! fixture: stats/category/testdata/mtcars.csv
'! file:
'! status: nonzero
' cross_tables: cross tables of mtcars' cylinders by gears with tests, expected counts and row
' percentages, by gears and transmission with a table per transmission, a list form, a group of
' one series and an option value that fails.
' Group: stats. Run as a program file.
create cars u 32
read mtcars.csv 4
group g cyl gear
g.xtab(test, exp, rowpct)
group g3 cyl gear am
g3.xtab(test)
g.freq(list)
group g1 cyl
g1.crosstab(nocum)
g.xtab(v=abc)
g.xtab
