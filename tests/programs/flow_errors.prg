' flow_errors: errors of flow statements and calls are logged and the run goes on
' (through RUN(Q,5); run as start-up file it keeps the limit of 1 and stops at case 1,
' --max-errors 10 counting the lines of -e and standard input only)
' group: command
create u 5
genr s = 1
' 1. EXITLOOP outside a loop: error 229
exitloop
' 2. a line that is only the name of a series: error 169
s
' 3. two arguments for one parameter: error 216 "Too many arguments"
call f(1, 2)
' 4. a series for a MATRIX parameter: error 227 "Type mismatch" at argument 1
call g(s)
' 5. the run still goes on: "still running"
statusline still running
subroutine f(scalar a)
endsub
subroutine g(matrix m)
endsub
