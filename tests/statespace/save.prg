'! A state space saved with its workfile and stored into a database by one process comes
'! back in a second: LOAD gives the workfile's SS1, whose SPEC is the text as appended, and FETCH
'! from the database into a new workfile gives it again.
'! The expected output was written by hand: the range lines of CREATE and LOAD, the listing
'! header of an empty new database (DBCREATE) and of the database holding SS1 (DBOPEN), and the
'! two Nile lines as appended, once from the workfile and once from the database.
'! part: save
'! creates: t.zf1 m.zdb
create a 1871 1970
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
save t
dbcreate m.zdb as macro
store(d=macro) ss1
'! part: load
load t
ss1.spec
dbopen m.zdb as macro
create a 1871 1970
fetch(d=macro) ss1
ss1.spec
