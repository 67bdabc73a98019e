'! stderr: any
' print_views: PRINT and FREEZE of a series and a group print their spreadsheets as text, row
' for row as the sheet holds them (a sheet built at once, not grown row by row)
' group: output
' 1. an undated workfile of 5 observations: X = 0 .. 4, Y = 10 X + 0.5 with an NA in observation 3
CREATE U 5
SERIES X = @TREND
SERIES Y = X * 10 + 0.5
SMPL 3 3
Y = NA
SMPL @ALL
' 2. the spreadsheet of X, every observation
PRINT X
' 3. over the current sample only (option S): observations 2 to 4
SMPL 2 4
X.SHEET(S)
PRINT X
SMPL @ALL
' 4. a group of both, its sheet printed
GROUP G X Y
PRINT G
' 5. the sheet of Y frozen into T1 and the table printed
FREEZE(T1) Y
PRINT T1
