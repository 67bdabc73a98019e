'! The table window's editing items at work through the window's menu, each dialog answered by
'! a scripted answer: the columns of T1 (3 rows, 2 columns, 10 characters each) set to 6
'! characters; rows A3 back to A2 deleted (the range named in reverse order removes rows 2 and
'! 3 alone); a line on row 1 of column A; then a width of 201, refused, and a Cancel: neither
'! shows the table again. Expected output by hand: text centred in its column.
'! env: ZOLVIN_TEST_COMMANDS=1
create u 5
table(3,2) t1
t1(1,1) = "a1"
t1(2,1) = "a2"
t1(3,1) = "a3"
t1(1,2) = "b1"
show t1
_DIALOG COLUMNWIDTH 878=1 882=6 ok
_MENU 1006
_DIALOG DENSEINSDEL 901=1 902=0 903=1 905=A3 907=A2 ok
_MENU 1010
_DIALOG TABLELINE 912=1 905=A 907=A ok
_MENU 1011
_DIALOG COLUMNWIDTH 882=201 ok
_MENU 1006
_DIALOG COLUMNWIDTH 882=7 cancel
_MENU 1006
