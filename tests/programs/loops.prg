' loops: numeric FOR loops, FOR over text items, WHILE with EXITLOOP, IF branches
' group: command
create u 5
' 1. FOR !i = 1 TO 3 runs three times and leaves !i at 4: "i=1", "i=2", "i=3", "after 4"
for !i = 1 to 3
  statusline i={!i}
next
statusline after {!i}
' 2. counting down with STEP -1 runs three times: "down 3", "down 2", "down 1"
for !i = 3 to 1 step -1
  statusline down {!i}
next
' 3. FOR !i = 1 TO 0 runs zero times and sets the counter once: "zero 1"
for !i = 1 to 0
  statusline never
next
statusline zero {!i}
' 4. FOR %a %b over five items: "(1,2)", "(3,4)", "(5,)"
for %a %b 1 2 3 4 5
  statusline ({%a},{%b})
next
' 5. IF NA takes the false branch: "na is false"
if na then
  statusline na is true
else
  statusline na is false
endif
' 6. a WHILE on a series runs while its condition holds: "pass", "pass", "pass"
genr x = 0
while x < 3
  statusline pass
  genr x = x + 1
wend
' 7. EXITLOOP inside an IF inside a WHILE leaves the WHILE: "in while", "left"
while 1
  statusline in while
  if x = 3 then
    exitloop
  endif
  statusline never
wend
statusline left
' 8. nested loops, the inner one left by EXITLOOP: "1 1", "2 1"
for !i = 1 to 2
  for !j = 1 to 3
    statusline {!i} {!j}
    exitloop
  next
next
' 9. a line whose loop variable changes is substituted again on every pass: "v1", "v2"
for %v v1 v2
  statusline %v
next
' 10. GOTO ends the run like STOP: "last"
statusline last
goto anywhere
statusline never
