'! status: 1
' stop_on_error: batch input stops at its first failed line, as a program does, with exit status 1
' group: command
' 1. an illegal command: error 169 "X1 is not defined or is an illegal command"; the run ends here
x1
' 2. never runs: "never" is not printed
statusline never
