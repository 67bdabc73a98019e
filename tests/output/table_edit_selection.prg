'! The editing dialogs take the block selected in the window of a table shown by SHOW (which
'! shows a copy of the table): with B2 selected, the Column Width dialog proposes column B and
'! its OK narrows column B alone to 4 characters; column A keeps its 10. The expected output is
'! written by hand: texts centred in their columns, the rules as wide as the columns (10 + 4).
'! env: ZOLVIN_TEST_COMMANDS=1
create u 5
table(3,2) t1
t1(1,1) = "a1"
t1(1,2) = "b1"
show t1
_select B2
_DIALOG COLUMNWIDTH 882=4 ok
_MENU 1006
