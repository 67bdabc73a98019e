'! status: 1
' error_line: a failing line of batch input is named in its error
' group: shell
' 1. lines count from the first of the input, comments and blank lines included
' 2. a command joined from continued lines is named by its first line

CREATE A 1990 2000
STATUSLINE joined _
 line
SMPL 1995 _
 1980
STATUSLINE never shown
