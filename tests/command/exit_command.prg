' exit_command: EXIT, in any case and after other commands, ends the run
' group: command
' 1. a command before EXIT runs: "before"
statusline before
' 2. Exit ends the input; the lines after it never run
Exit
statusline after
foo
