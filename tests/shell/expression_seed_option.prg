'! A command given with -e takes the road of a typed line: a seed that does not compile is
'! error 14, shown with its line number.
'! args: -e "RNDSEED 1+"
'! status: 1
