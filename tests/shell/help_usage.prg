'! args: --help
' help_usage: --help prints the forms of the command line and exits 0
' group: shell
' 1. the usage goes to standard output, nothing to standard error
