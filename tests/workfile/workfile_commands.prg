'! args: --max-errors 20
'! status: 1
' workfile_commands: CREATE, WF, RANGE, EXPAND, SMPL, LOAD, SAVE and SORT fed on standard input;
' a workfile window prints its header (range and sample) where it opens or comes to the top;
' run with --max-errors 20 so that the failing cases do not end the run (exit status 1)
' group: workfile
' 1. an untitled quarterly workfile: Range 1990:1 2000:4, the sample the whole range
CREATE Q 1990:1 2000:4
' 2. a named annual workfile 1950-2000
CREATE MYWF A 1950 2000
' 3. undated: observations 1 to 50
CREATE U 50
' 4. no end: the dialog would be needed, error 80 "Incomplete command in batch mode"
CREATE A 1990
' 5. 4,000,001 observations: error 34 "Too many observations"
CREATE U 4000001
' 6. WF switches to MYWF (letter case ignored); its window comes to the top
WF mywf
' 7. SMPL 1960 1970 sets MYWF's sample
SMPL 1960 1970
WF MYWF
' 8. EXPAND 1955 1965 cuts without asking in batch input; the sample 1960 1970 now ends
'    past the range, so it becomes the whole range 1955 1965
EXPAND 1955 1965
WF MYWF
' 9. RANGE 1940 1980 grows the range; the sample keeps its text 1955 1965
RANGE 1940 1980
WF MYWF
' 10. SMPL @ALL: the whole range 1940 1980
SMPL @ALL
WF MYWF
' 11. SMPL with no text needs the dialog: error 80
SMPL
' 12. the condition names a series the workfile lacks: error 6 "X is not defined"
SMPL 1960 1970 IF X > 0
' 13. WF UNTITLED finds the first untitled workfile, the quarterly one
WF UNTITLED
' 14. EXPAND 1995:1 1999:4 and SMPL 1996:1 1996:4 on it
EXPAND 1995:1 1999:4
SMPL 1996:1 1996:4
WF untitled
' 15. LOAD of a spreadsheet: error 425 "DATA.XLS can not be LOADed. ..."
LOAD DATA.XLS
' 16. SAVE of an untitled workfile needs the save dialog: error 80; a DOS workfile is written
'     (test.h and test.wf); a text file has no writer: "notes.txt can not be SAVEd. ...", no
'     file written
SAVE
SAVE test.wf
SAVE notes.txt
' 17. SORT without keys needs the dialog (80); an unknown key is error 6 "X is not defined"
SORT
SORT X
' 18. a last line that works: "done"
STATUSLINE done
