' range_dates: EXPAND and RANGE read their start and end as CREATE does, on every kind of
' date; ranges far out (1,000,002 and beyond) are made like any other
' group: workfile
' 1. 12/31/1989 is a Sunday: a five-day workfile starts on Monday 1/01/1990 and ends on
'    Friday 1/05/1990, five working days
CREATE D 12/31/1989 1/5/1990
' 2. a five-day workfile FIVE from Monday 1/01/1990 to Wednesday 1/10/1990
CREATE FIVE D 1/1/1990 1/10/1990
' 3. EXPAND with the texts of case 1 gives the range of case 1, 1/01/1990 to 1/05/1990; the
'    sample 1/01/1990 1/10/1990 ends past it and becomes the whole range
EXPAND 12/31/1989 1/5/1990
WF FIVE
' 4. RANGE from Saturday 12/30/1989: the start stays Monday 1/01/1990 (nothing earlier is
'    taken in), the end grows to Friday 1/12/1990; the sample keeps its text
RANGE 12/30/1989 1/12/1990
WF FIVE
' 5. weekly: the weeks start on the given Wednesday 1/03/1990; 1/29 lies 26 days on, so
'    the last week is the first one starting on or after it, 1/31/1990
CREATE W 1/3/1990 1/29/1990
' 6. WEEKS from Monday 1/01/1990 to 3/05/1990 (31 + 28 + 4 = 63 days, week 9)
CREATE WEEKS W 1/1/1990 3/5/1990
' 7. EXPAND with the texts of case 5 gives the range of case 5; the old sample ends past it
EXPAND 1/3/1990 1/29/1990
WF WEEKS
' 8. one undated observation numbered 1,000,002, and the annual years 1000001 and 1000002
CREATE U 1000002 1000002
CREATE A 1000001 1000002
' 9. an undated workfile FAR of 50 observations moved to 1999999 and 2000000
CREATE FAR U 50
EXPAND 1999999 2000000
WF FAR
