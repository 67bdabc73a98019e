' next_in_while: a NEXT reached while a WHILE opened inside its loop still runs has lost its
' loop: error 213, which ends the run
' group: command
' 1. "in while", then error 213 "Next found outside of loop or IF statement"; "never" is not shown
!w = 1
for !i = 1 to 2
  while !w
    !w = 0
    statusline in while
  next
  wend
statusline never
