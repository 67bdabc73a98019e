'! State spaces saved with their workfile, and one stored into a database, by one process come
'! back in a second: LOAD gives the workfile's SS1 (the Nile model) and SS2 (the UK gas model
'! with PARAM, @MPRIOR and @VPRIOR lines), whose SPEC is the text as appended, and FETCH from the
'! database into a new workfile gives SS1 again.
'! The expected output was written by hand: the range lines of CREATE and LOAD, the listing
'! header of an empty new database (DBCREATE) and of the database holding SS1 (DBOPEN), and the
'! lines as appended: the Nile lines from the workfile, the gas lines, the Nile lines from the
'! database.
'! part: save
'! creates: t.zf1 m.zdb
create a 1871 1970
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
sspace ss2
ss2.append @signal lgas = lvl + s1 + [var = exp(c(1))]
ss2.append @state lvl = lvl(-1) + slp(-1)
ss2.append @state slp = slp(-1) + [var = exp(c(2))]
ss2.append @state s1 = -s1(-1) - s2(-1) - s3(-1) + [var = exp(c(3))]
ss2.append @state s2 = s1(-1)
ss2.append @state s3 = s2(-1)
ss2.append param c(1) -5 c(2) -7 c(3) -6
ss2.append @mprior m0
ss2.append @vprior v0
save t
dbcreate m.zdb as macro
store(d=macro) ss1
'! part: load
load t
ss1.spec
ss2.spec
dbopen m.zdb as macro
create a 1871 1970
fetch(d=macro) ss1
ss1.spec
