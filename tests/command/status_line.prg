' status_line: STATUSLINE shows its text as typed, and the terminal prints the status line
' group: command
' 1. the text keeps its case and inner blanks: "Hello World"
STATUSLINE Hello World
' 2. lower-case keyword, quotes kept: "Mixed  Case "quoted""
statusline Mixed  Case "quoted"
' 3. POFF never fails and leaves the status line empty: nothing printed
poff
