' exit_ends_input: EXIT ends the run before the lines after it
' group: shell
' 1. nothing after EXIT runs, so the bad line below never fails
exit
foo
