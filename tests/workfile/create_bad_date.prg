'! status: 1
' create_bad_date: a letter is no date; CREATE A b c fails with error 39 and makes nothing
' group: workfile
' 1. an annual workfile 1990 to 2010
CREATE A 1990 2010
' 2. "b" is no year (it once read as the year 2000): error 39 "Illegal date B"; no workfile
'    is made and the run ends with status 1
CREATE A b c
