'! A group of a series, a lagged series and an expression follows a rename of the series it reads
'! from; saved by one zolvin process, it is reopened by a second one with the new texts and the
'! same values. Each process reads its part below on standard input; stdout
'! must equal rename_sources_*.out and stderr rename_sources_*.err (status texts only), or
'! nothing.
'! part: save
'! creates: RENAMED.zf1
' rename_sources, first process: a group that names Y, Y renamed to W, the workfile saved
' group: series
' 1. an annual workfile 2001-2005: X = 1 .. 5, Y = 10 X; G holds X, Y(-1) and LOG(Y)
'    (ln 10 = 2.302585093, ln 20 = 2.995732274, ln 30 = 3.401197382, ln 40 = 3.688879454,
'    ln 50 = 3.912023005)
CREATE A 2001 2005
SERIES X = @TREND + 1
SERIES Y = 10 * X
GROUP G X Y(-1) LOG(Y)
G.SHEET
' 2. RENAME Y W: the lagged member reads W(-1), the expression LOG(W), the values stay
RENAME Y W
G.SHEET
' 3. SAVE writes RENAMED.zf1
SAVE RENAMED
'! part: load
' rename_sources, second process: the saved workfile reopened
' 1. G reads X W(-1) LOG(W) with the values it had before the rename
LOAD RENAMED
G.SHEET
