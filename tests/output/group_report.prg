'! The dated data table of a group over a quarterly workfile: the quarters of each year and the
'! annual averages, shown, frozen, and the frozen copy after SAVE and LOAD.
'! creates: GREPORT.zf1
' group_report: the group report view
' group: output
' 1. X over 1990Q1-1992Q4; the report shows each year's quarters (one decimal: 109.5 is the only
'    non-whole figure, largest magnitude 10^2) and the annual averages 102.0, 109.5 and 117.0
'    (R: aggregate(x, nfrequency = 1, FUN = mean), output/testdata/group_report_reference.csv)
CREATE Q 1990 1992
SERIES X
X.FILL 100, 102, 101, 105, 107, 110, 109, 112, 115, 113, 118, 122
GROUP G X
SHOW G.DTABLE
' 2. the frozen copy is the same table
FREEZE(T) G.DTABLE
SHOW T
' 3. saved and loaded, T is the same table
SAVE GREPORT
CLOSE GREPORT
LOAD GREPORT
SHOW T
