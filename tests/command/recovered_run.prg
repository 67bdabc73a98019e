' recovered_run: a failed line followed by a good one ends the run with status 0
' group: command
' 1. an illegal command: error 2 "X1 Illegal command"
x1
' 2. POFF never fails: nothing printed, exit status 0
poff
