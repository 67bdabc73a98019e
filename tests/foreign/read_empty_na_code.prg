'! args: --max-errors 5
'! status: 1
' read_empty_na_code: READ(NA=) with an empty NA code is an incomplete command: in batch use
' error 80, and the series named keeps its values
' group: foreign (run with --max-errors 5, so that the failing READ does not end the run)
' 1. KEEP = 1, 2, 3 written to f.csv with its names line; then KEEP = 7 throughout
CREATE U 3
GENR KEEP = @TREND + 1
WRITE(D=C) f.csv KEEP
GENR KEEP = 7
' 2. the empty NA code: "line 5: Incomplete command in batch mode"; KEEP still 7, 7, 7
READ(NA=) f.csv KEEP
SHOW KEEP
