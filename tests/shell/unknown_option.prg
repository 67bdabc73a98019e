'! args: --bogus
'! status: 2
' unknown_option: an argument zolvin does not know gives the usage on standard error
' group: shell
' 1. exit status 2, nothing on standard output, no command read
CREATE A 1990 2000
