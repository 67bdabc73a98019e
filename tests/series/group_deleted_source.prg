'! A group with an expression member whose series was deleted before the save is reopened by a
'! second zolvin process as it was saved: the member is kept, NA while the series is missing, and
'! reads the series again once a series of its name is made. Each process reads its part below on
'! standard input; stdout must equal group_deleted_source_*.out and stderr group_deleted_source_*.err, the status texts of the generations (no error line,
'! status 0).
'! part: save
'! creates: DELETED.zf1
' group_deleted_source, first process: a group with an expression over a series that is then
' deleted, the workfile saved
' group: series
' 1. X1 = 0 .. 3, X3 = 1 .. 4; G holds X1 and LOG(X3); deleting X3 leaves LOG(X3) NA
CREATE U 4
SERIES X1 = @TREND
SERIES X3 = @TREND + 1
GROUP G X1 LOG(X3)
DELETE X3
G.SHEET
' 2. SAVE writes DELETED.zf1
SAVE DELETED
'! part: load
' group_deleted_source, second process: the saved workfile reopened
' 1. G reads X1 and LOG(X3), the member NA as it was before the save; no error is shown
LOAD DELETED
G.SHEET
' 2. a new X3 = 10 fills the member: ln 10 = 2.302585093
SERIES X3 = 10
G.SHEET
' 3. saved and reopened again, the group keeps both members and their values
SAVE DELETED
CLOSE DELETED
LOAD DELETED
G.SHEET
