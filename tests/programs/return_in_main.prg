' return_in_main: RETURN outside a subroutine is error 220 and stops the run
' group: command
' 1. "before", then error 220 "Internal error - invalid return"
statusline before
return
statusline never
