'! args: --max-errors 20
'! status: 1
' recurrences: a series assignment that reads its own target at earlier observations runs
' forward through the sample, each observation reading the values just written
' group: expr (run with --max-errors 20, so that the failing case does not end the run)
' 1. an annual workfile 1990-1999, X = 0 .. 9
CREATE A 1990 1999
GENR X = @TREND
' 2. first order from Y(1990) = 10: Y = X + 0.5*Y(-1) gives 1 + 5 = 6, 2 + 3 = 5,
'    3 + 2.5 = 5.5, 4 + 2.75 = 6.75, 8.375, 10.1875, 12.09375, 14.046875, 16.0234375
SMPL 1990 1990
SERIES Y = 10
SMPL 1991 1999
Y = X + 0.5*Y(-1)
' 3. second order over a sample with a gap, F = 1 before: 1992-1994 give 1 + 1 = 2, 3, 5;
'    1995 and 1996 keep 1; 1997 reads them: 1 + 1 = 2, then 3 and 5
SMPL @ALL
SERIES F = 1
SMPL 1992 1994 1997 1999
F = F(-1) + F(-2)
' 4. a division by 0 inside the recurrence: from Z(1990) = 2, Z = 1 + Z(-1)/(X - 3) gives
'    1 + 2/(-2) = 0 at 1991, 1 + 0/(-1) = 1 at 1992, error 66 at 1993 (X - 3 = 0) reported
'    once (line 25), and NA from 1993 on, carried forward by the recurrence
SMPL @ALL
SERIES Z = 2
SMPL 1991 1999
Z = 1 + Z(-1)/(X - 3)
SMPL @ALL
SHOW Y F Z
