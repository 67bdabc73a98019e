' illegal_command: an unknown command fails the batch run with its message
' group: shell
' 1. an unknown word is an illegal command (error 2): "FOO Illegal command"
foo bar
