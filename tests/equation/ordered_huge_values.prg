'! args: --max-errors 10
'! status: 1
' ordered_huge_values: ORDERED labels its limit points with the dependent's values written as
' integers; values beyond a 64-bit integer (1e300) have no such text and are refused at their
' observation (error 620) instead of being labelled with a wrapped value; values 0, 1, 2 still
' give Limit_1: and Limit_2:
' group: equation
create u 9
series y
y.fill 0, 1e300, 2e300, 0, 1e300, 2e300, 0, 1e300, 2e300
series x = @trend
' 1. line 11: refused at observation 2
equation e.ordered y x
' 2. small values estimate, with two limit points
series z
z.fill 0, 1, 0, 2, 1, 2, 1, 0, 2
equation e2.ordered z x
= e2.@ncoef
= @isobject("e")
