'! Menu ids sent to the active object window at the terminal. X's window shows its sheet; Stats
'! (1003) shows the histogram in the same window, whose text form starts with the caption "Series:
'! X Workfile: MACRO" and the bar's labels; Sheet (1000) brings the sheet back and Freeze (418)
'! shows its frozen copy in a new window, "Table: UNTITLED Workfile: MACRO". SERIES alone opens an
'! untitled series window. CLOSE asks nothing (batch input) and takes every window with the
'! workfile. The workfile window of WQ shows the workfile's bar, and a click on its Save button
'! (24333) writes wq.zf1. The working folder is written WORK and the date of the frozen sheet
'! DATE.
'! env: ZOLVIN_TEST_COMMANDS=1
'! mask: s|Last updated: [0-9/]*$|Last updated: DATE|
'! creates: wq.zf1
create macro a 1990 1995
series x = @trend
show x
_menu 1003
_window
_menu 1000
_menu 418
_window
series
_window
close macro
_window
create wq a 1990 1995
_window
_click 24333
