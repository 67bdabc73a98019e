'! status: 1
' illegal_command: an unknown command fails the batch run with its message
' group: shell
' 1. an unknown word is an illegal command (error 169): "FOO is not defined or is an illegal command"
foo bar
