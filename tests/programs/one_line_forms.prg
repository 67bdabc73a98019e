' one_line_forms: how the program reader cuts lines into statements
' group: command
' 1. comment lines and "@ note" lines are skipped; a comment after a command is cut: "first"
'statusline comment
@ statusline note
statusline first 'not shown
' 2. an apostrophe between double quotes is text: ""it's""
statusline "it's"
' 3. a command continued with " _" is one statement: "joined text"
statusline joined _
  text
' 4. a one-line IF ... THEN ... ELSE ... ENDIF: "positive", "not positive"
for !x = 1 to -1 step -2
  if !x > 0 then statusline positive else statusline not positive endif
next
' 5. a one-line IF without ELSE: "one"
if 1 then statusline one endif
