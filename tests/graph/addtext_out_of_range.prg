'! args: --max-errors 10
'! status: 1
' addtext_out_of_range: ADDTEXT places text at positions given in inches and kept in hundredths
' of a point; a million inches (7.2e9 such units) lies beyond an int and is refused with error
' 110, where it was converted out of range before; a position on the page still adds its text
' group: graph
create u 5
series x = @trend
graph g.line x
' 1. line 9: refused
g.addtext(1000000, -1000000) "far"
' 2. the graph and a text at one inch go on
g.addtext(1, 1) "near"
= @isobject("g")
