'! The table options of a group report changed in "Table Options" are kept with the group: over
'! 1990Q1-1992Q4 the dialog sets 3 years per row, no second column block, a second row of
'! "1 Year % Change" and "NA" for missing values; the report then shows one row block of the
'! twelve quarters with X's levels and, below, its year % changes (NA through 1990, no value
'! four quarters back). A second process loads the saved workfile and shows the same report.
'! Year % changes from output/testdata/group_report_reference.csv (R), rounded to the
'! automatic 2 decimals; the layout is worked out by hand in the expected files.
'! env: ZOLVIN_TEST_COMMANDS=1
'! part: save
'! creates: grs.zf1
create q 1990 1992
series x
x.fill 100, 102, 101, 105, 107, 110, 109, 112, 115, 113, 118, 122
group g x
show g.dtable
_DIALOG GRS_Table 1631=4 1660=3 1632=5 1662=NA ok
_MENU 2900
show g.dtable
save grs
'! part: load
load grs
show g.dtable
