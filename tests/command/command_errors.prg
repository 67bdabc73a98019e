'! args: --max-errors 10
'! status: 1
' command_errors: failing lines show their message on standard error; below the error
' limit (run with --max-errors 10) the run goes on
' group: command
' 1. PON outside a program: error 424 "PON can only be used in programs"
pon
' 2. an unknown word: error 169 "FOO is not defined or is an illegal command"
foo bar
' 3. a keyword that only starts like a command: error 169 "LSQ is not defined or is an illegal command"
lsq y c x
' 4. flow of control typed at the command line: error 224
for !i = 1 to 3
' 5. a command whose subsystem is not built yet: error 950 "CLOSEALL is not available in this version"
closeall
' 6. a later good line still runs: "still running"
statusline still running
' 7. a last failed line (error 169 "KERNEL is not defined or is an illegal command"); any failed line makes the exit
'    status 1
kernel x
