' subroutines: arguments by reference, groups, LOCAL scopes, repeated definitions
' group: command
create u 5
genr x = 1
genr y = 2
group g x y
' 1. GENR on a series parameter changes the caller's series: "x changed"
call setto(x, 5)
if x = 5 then
  statusline x changed
endif
' 2. an alias of an alias reaches the caller's series: "x through two calls"
call twice(x)
if x = 9 then
  statusline x through two calls
endif
' 3. a LOCAL routine reaches the members of a group argument by their own names, and RESID:
'    "local ran", "y changed", "resid set"
call loc(g)
if y = 7 then
  statusline y changed
endif
if resid = 8 then
  statusline resid set
endif
' 4. a routine defined twice runs the later definition: "second"
call twin
' 5. RETURN inside a FOR ends the routine and its loop: "loop 1", "after return"
call early
statusline after return
subroutine setto(series s, scalar v)
  genr s = v
endsub
subroutine twice(series a)
  call setto(a, 9)
endsub
subroutine local loc(group h)
  genr z = 3
  genr y = z + 4
  genr resid = 8
  statusline local ran
endsub
subroutine twin
  statusline first
endsub
subroutine twin
  statusline second
endsub
subroutine early
  for !k = 1 to 3
    statusline loop {!k}
    return
  next
endsub
