'! args: --max-errors 20
'! status: 1
' database_names: a command reaching a database that does not exist through "DB::X" (or "::X",
' or "D=") answers "Database not found:" with the name as written, a link to a database no
' registry entry names is not found, and the objects stay as they were
' (run with --max-errors 20)
' group: command
' 1. an annual workfile 1990-1995 with X = 1990 .. 1995, Y = 0
CREATE A 1990 1995
SERIES X = @YEAR
SERIES Y = 0
' 2. lines 12-14: a group member and a shown series linked to a database that no registry
'    entry names: not found (line 14: a name alone is the workfile's own, and is not defined)
GROUP G X DB1::GDP
SHOW DB1::GDP
SHOW GDP
' 3. lines 17-19: DELETE of a database object, of one in the default database, and with the
'    option naming a default database
DELETE DB1::X
DELETE ::X
DELETE(D=MAIN) X
' 4. lines 21-24: COPY into a database, out of one and between two; RENAME in a database
COPY X DB1::
COPY DB1::X Z
COPY DB1::X DB2::
RENAME DB1::X Z
' 5. X and Y are still there, unchanged; neither Z nor G was made (lines 27, 28)
SHOW X Y
SHOW Z
SHOW G
