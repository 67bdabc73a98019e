'! Impulse responses and a variance decomposition of the VAR of
'! var/testdata/var_estimation_fixture.csv (lags 1 and 2 and a constant, T = 60). The first
'! process shows the Cholesky responses of Y1, Y2 and Y3 to a Y1 shock over 10 periods, the
'! decomposition of Y1 (Y1 at period 2: 99.28895, 0.107451, 0.603596) and the accumulated
'! responses of Y2 to Y1 and Y2 shocks over 4 periods kept by response in R, whose element (4, 2)
'! is the accumulated response of Y1 to a Y2 shock at period 4, and saves. Every number is
'! statsmodels' (var/testdata/var_statsmodels.csv: orth_irfs, fevd, orth_cum_effects,
'! orth_lr_effects) to the digits shown (period 1 of the Y1 shock: 0.891746, -0.004538, 0.226981).
'! The second process loads the file: @IMPFACT (the Cholesky factor) and @LRRSP (0.942369 for Y2
'! in the long run to a Y1 shock) are read from the impulse settings saved with the VAR. Group:
'! var.
'! fixture: var/testdata/var_estimation_fixture.csv
'! part: first
'! creates: irf.zf1
create u 62
read var_estimation_fixture.csv 3
var v1.ls 1 2 y1 y2 y3
v1.impulse(10, t) y1 y2 y3 @ y1
v1.decomp(10, t) y1
v1.impulse(4, t, a, matbyr=r) y2 @ y1 y2
= r(4, 2)
save irf
'! part: reload
load irf
= v1.@impfact
= v1.@lrrsp
