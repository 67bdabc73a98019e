'! status: 1
' table_statements: a table declared and filled by statements; cells read back as strings
' group: command
CREATE U 10
' 1. a 2 x 3 table
table(2,3) tb
' 2. 3.14159 with format 8.2, right-justified, reads back with two decimals
setcell(tb, 1, 2, 3.14159, 8.2, "r")
= tb(1,2)
' 3. a text cell
setcell(tb, 1, 1, "abc", "c")
= tb(1,1)
' 4. a cell beyond the table grows it
tb(3,3) = "grown"
= tb(3,3)
' 5. a rule under row 2 and a column width
setline(tb, 2)
setcolwidth(tb, 1, 12)
' 6. a table assigned to a table: T2 becomes a frozen copy of TB, so a cell changed in T2 leaves
' TB as it was
table t2 = tb
t2(1,1) = "copy"
= t2(1,1)
= tb(1,1)
' 7. a table shown as text between its rules: row 1 "copy" and 3.14, rows 2 and 3 empty
= t2
' 8. "q" is no justification: error 109, and the run stops there
setcell(tb, 1, 2, 3.14159, 8.2, "q")
= tb(1,1)
