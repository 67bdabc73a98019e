' next_in_subroutine: a subroutine is a scope of its own for blocks: a NEXT inside it closes
' no loop of the main program around it, and the program does not start
' group: command
' 1. error 213 "Next found outside of loop or IF statement" inside S, before any line runs
statusline never
for !i = 1 to 2
  subroutine s
    next
  endsub
  call s
