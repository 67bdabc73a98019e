'! A stochastic solve through the command road: y = 1 + 0.5*y(-1) + x with "@INNOV Y 0.5",
'! annual 1961-2000, x = t/10 + sin(t), y = 1 + 0.5y(-1) + x + 0.3 sin(t^2) from y = 1 in 1961;
'! RNDSEED(TYPE=MT) 12345, SMPL 1991 2000, SOLVEOPT(S=A, R=1000), SOLVE. The mean, S.D. and the
'! P-square bounds of 1991 and 2000 come from model/testdata/stochastic_replication.py (the
'! same draws and rules with Python's standard library), to the twelve digits printed.
create a 1961 2000
series t = @trend + 1
series x = t/10 + sin(t)
series y = 1
smpl 1962 2000
y = 1 + 0.5*y(-1) + x + 0.3*sin(t^2)
model m1
m1.append y = 1 + 0.5*y(-1) + x
m1.append @innov y 0.5
rndseed(type=mt) 12345
smpl 1991 2000
m1.solveopt(s=a, r=1000)
m1.solve
=@elem(y_0m, "1991")
=@elem(y_0s, "1991")
=@elem(y_0h, "1991")
=@elem(y_0l, "1991")
=@elem(y_0m, "2000")
=@elem(y_0s, "2000")
=@elem(y_0h, "2000")
=@elem(y_0l, "2000")
