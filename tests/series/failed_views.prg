'! args: --max-errors 10
'! status: 1
' failed_views: a view that fails shows its message, naming the view by the word typed, and
' nothing after it (no spreadsheet of the object); a message whose text ends in "in" ends with
' the part it names (run with --max-errors 10)
' group: series
' 1. an undated workfile of 6 observations: X = 1 .. 6, Y = X squared
CREATE U 6
SERIES X = @TREND + 1
SERIES Y = X^2
' 2. a kernel density with a bandwidth below 0 fails its options check in batch input: error
'    80 with "Kernel density options may be invalid.", and no sheet of X
X.KDENSITY(B=-1)
' 3. the same typed through SHOW and with another word for the view, which in batch input
'    runs with its defaults: ADF finds 6 observations too few (error 29)
SHOW X.UROOT
' 4. an estimated equation's residual view does not fail: its graph shows as the picture
'    E1_RESID.png, for either word of the view
EQUATION E1.LS Y C X
E1.RESID
E1.RESIDUALGRAPH
' 5. a list regressor with a coefficient: error 450, whose message ends with the member
LS Y C LOG(X)*C(3)
' 6. the run goes on: "still running"
STATUSLINE still running
