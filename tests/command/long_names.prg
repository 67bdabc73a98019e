'! args: --max-errors 20
'! status: 1
' long_names: a name longer than 24 characters is refused whole (error 17) before anything is
' made, never cut to its first 24 characters (run with --max-errors 20)
' group: command
create u 3
genr x = @trend
genr y = 2*x
' 1. EQUATION, FREEZE, GROUP, SAMPLE, SERIES and TABLE refuse a name of 25 characters:
'    error 17 "ABCDEFGHIJKLMNOPQRSTUVWXY is an illegal or reserved name"
equation abcdefghijklmnopqrstuvwxy.ls y c x
freeze(abcdefghijklmnopqrstuvwxy) x.stats
group abcdefghijklmnopqrstuvwxy x y
sample abcdefghijklmnopqrstuvwxy 1 2
series abcdefghijklmnopqrstuvwxy
table(2,2) abcdefghijklmnopqrstuvwxy
' 2. nothing was made under the first 24 characters: error 6 "is not defined"
show abcdefghijklmnopqrstuvwx
' 3. a name of 24 characters is taken: the group of X shows
group abcdefghijklmnopqrstuvwx x
show abcdefghijklmnopqrstuvwx
' 4. OUTPUT refuses a name of 23 characters, which leaves no room for the two digits of the
'    frozen objects' names (error 17); one of 22 is taken, and PRINT freezes X as its 01:
'    "Output = ABCDEFGHIJKLMNOPQRSTUV", "Output frozen as ABCDEFGHIJKLMNOPQRSTUV01"
output abcdefghijklmnopqrstuvw
output abcdefghijklmnopqrstuv
print x
