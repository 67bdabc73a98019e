' quoted_arguments: commas, parentheses and apostrophes inside double quotes belong to their argument
' group: command
create u 5
subroutine show(string %t, scalar !x)
  statusline %t
  statusline value !x
endsub
' 1. a comma and an open parenthesis in quotes stay in the first argument: "a, b (c", "2"
call show("a, b (c", 2)
' 2. a closing parenthesis and an apostrophe in quotes end neither the list nor the line:
'    "it's 1)", "3"
call show("it's 1)", 3)
' 3. a group outside quotes is one argument, its commas included: "x,y", "6"
call show("x,y", (1 + 2) * 2)
