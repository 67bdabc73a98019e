'! status: 1
' range_bad_date: a letter is no date; EXPAND x y on an annual workfile fails with error 39
' and leaves the range 1990 to 2010 (it once cut the workfile to the year 2000)
' group: workfile
' 1. an annual workfile 1990 to 2010
CREATE A 1990 2010
' 2. error 39 "Illegal date X"; the run ends with status 1
EXPAND x y
