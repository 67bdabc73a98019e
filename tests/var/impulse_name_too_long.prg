'! args: --max-errors 10
'! status: 1
' impulse_name_too_long: the output matrices of IMPULSE and DECOMP (MATBYS=, MATBYR=) take names
' of at most 12 characters, the room their _SE and _FSE companions leave; a longer name is
' refused with error 17 and no matrix is made, neither under the name nor under its first 12
' characters; a name of 12 characters is kept
' group: var
create u 40
rndseed 7
series y1 = nrnd
series y2 = nrnd
var v.ls 1 1 y1 y2
' 1. lines 12 to 14: refused
v.impulse(5, matbys=ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN) y1 y2 @ y1 y2
v.impulse(5, matbyr=ABCDEFGHIJKLM) y1 y2 @ y1 y2
v.decomp(5, matbys=ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN) y1 y2 @ y1 y2
= @isobject("ABCDEFGHIJKL")
= @isobject("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN")
' 2. twelve characters are a name
v.impulse(5, matbys=ABCDEFGHIJKL) y1 y2 @ y1 y2
= @isobject("ABCDEFGHIJKL")
