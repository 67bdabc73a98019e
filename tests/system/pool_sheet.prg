'! The stacked sheet of a pool of two cross sections, worked by hand: over 1990-1992 XUS = 1, 2,
'! 3 and XUK = 101, 102, 103. P.SHEET X? stacks the rows by cross section (US-1990 ... US-1992,
'! then UK-1990 ...); with editing on, 7.5 typed at B6 (UK at 1991) goes into XUK at 1991;
'! Transpose stacks the rows by date (US-1990, UK-1990, US-1991, ...), and a second process that
'! loads the saved workfile shows the sheet in that order with the typed value.
'! env: ZOLVIN_TEST_COMMANDS=1
'! part: save
'! creates: stacked.zf1
create a 1990 1992
pool p us uk
series xus = 1 + @trend
series xuk = 101 + @trend
p.sheet x?
_menu 481
_select B6
_type 7.5
= @elem(xuk, "1991")
_menu 284
save stacked
'! part: reload
load stacked
p.sheet x?
