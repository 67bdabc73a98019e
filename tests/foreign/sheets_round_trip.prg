'! fixture: foreign/testdata/book.xlsx
'! status: nonzero
' sheets_round_trip: X = t/4 and Y = 1/(t+1) with an NA at 1990:3, written as an Excel BIFF2
' worksheet (dates as first-day serials), a Lotus WK1 and a Lotus WK3 worksheet, each read back
' into a new workfile from its names line and shown: the values are those written (hand-checked:
' 0, 0.25, ..., 1.75 and 1, 1/2, NA, 1/4, ..., 1/8). Last, an Excel 2007 workbook (a zip
' archive) is refused with "File type not recognized" and the run ends with a non-zero status.
CREATE Q 1990:1 1991:4
GENR X = @TREND / 4
GENR Y = 1 / (@TREND + 1)
SMPL 1990:3 1990:3
GENR Y = NA
SMPL @ALL
WRITE(E,DATES=FIRST) q X Y
WRITE(W) q X Y
WRITE(Y) q X Y
CREATE Q 1990:1 1991:4
READ q.xls 2
SHOW X Y
CREATE Q 1990:1 1991:4
READ q.wk1 2
SHOW X Y
CREATE Q 1990:1 1991:4
READ(Y) q 2
SHOW X Y
READ book.xlsx 2
