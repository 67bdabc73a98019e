'! --version prints the program's name and its version of three numbers, and nothing else.
'! args: --version
'! mask: s/^zolvin [0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*$/zolvin VERSION/
