' line_joining: a line ending in " _" is joined with the next one before it runs
' group: command
' 1. two lines joined with a blank: "one two"
statusline one _
two
' 2. three lines, a comment after the mark: "a b c"
statusline a _ ' the first part
b _
c
' 3. no blank before the underscore: runs at once as "x_"
statusline x_
