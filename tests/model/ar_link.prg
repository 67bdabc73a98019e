'! A model holding an equation estimated with AR(1) errors: its dynamic and static solutions
'! equal the equation's own dynamic forecast and fitted values (compared to 1e-9 with the model
'! unrounded and converged to 1e-12), and the model solves with the AR term's coefficient
'! taken from the equation's coefficient vector.
create q 1990 2010
rndseed 5
series x = nrnd
series e = nrnd
series y = 0
smpl 1990q2 2010q4
y = 1 + 0.5*y(-1) + x + e
smpl @all
equation eq1.ls y c y(-1) x ar(1)
model m1
m1.merge eq1
m1.solveopt(c=1e-12, g=n)
smpl 1995q1 2010q4
m1.solve
eq1.forecast yf
=@obs(y_0)
=@max(@abs(y_0 - yf)) < 1e-9
m1.solveopt(d=s)
m1.solve
eq1.fit yfs
=@obs(y_0)
=@max(@abs(y_0 - yfs)) < 1e-9
