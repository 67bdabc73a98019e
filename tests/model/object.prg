'! The model object through the command road, in two processes. The first declares M1, sets its
'! solve options (C=0.2, M=0, B=1 and G=X refused with their errors, C=1E-15 and an unknown key
'! Q taken), keeps scenarios (TEST added as the fourth with alias _2, again refused; ALT added
'! as the alternate; an alias of four characters after "_" and one already used refused; Baseline
'! neither deleted nor given lists), edits the active scenario's overrides and exclusions (refused
'! on Baseline), makes M2 from equation EQ1 (its text the link line ":EQ1"), copies M1 and saves
'! the workfile. SOLVE, with S=S set, stops with error 500 "Matrix has rank 0" (no stochastic equation);
'! the equations view of the empty model shows no equations and the active scenario, Baseline.
'! The second process loads the file: TEST is still there (870) and M2's text came back.
'! Expected output and messages written by hand from the messages of the error codes.
'! part: save
'! args: --max-errors 30
'! status: 1
'! creates: t.zf1
create u 4
series x
x.fill 1, 2, 3, 4
series y
y.fill 3, 5, 7, 10
equation eq1.ls y c x
eq1.makemodel(m2)
m2.text
model m1
m1.solveopt(d=s, o=n, c=1e-10, m=500, r=2000, b=0.9)
m1.solveopt(c=0.2)
m1.solveopt(c=1e-15)
m1.solveopt(m=0)
m1.solveopt(b=1)
m1.solveopt(g=x)
m1.solveopt(q=1, s=s)
m1.scenario(n) test
m1.scenario(n) test
m1.scenario(n, c) alt
m1.scenario(a=_abcd) alt
m1.scenario(a=hi) alt
m1.scenario(a=hi) test
m1.scenario(d) baseline
m1.scenario(i=baseline) baseline
m1.scenario nowhere
m1.scenario
m1.override x y
m1.exclude(m) z(1 2)
m1.scenario baseline
m1.override w
m1.solve
m1.eqs
copy m1 m3
save t
'! part: load
'! args: --max-errors 30
'! status: 1
load t
m1.scenario(n) test
m1.scenario(n) test2
m2.text
