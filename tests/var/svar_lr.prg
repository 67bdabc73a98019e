'! Long-run structural restrictions (Blanchard-Quah) on Luetkepohl's West German investment,
'! income and consumption (var/testdata/lutkepohl_e1.csv): the VAR `dli dly dlc` with lags 1 2
'! and a constant over 1960Q1-1978Q4 (T = 73). The three long-run lines put zeros above the
'! diagonal of the long-run responses M^-1 B (M = I - A1 - A2), which makes the model just
'! identified, with B = M chol(M^-1 Sigma M^-T). The first process estimates it, shows the responses
'! of the three variables to the three structural shocks (given by number) over 10 periods
'! (Phi_h B, written by tests/var/svar_lr_expected.py from numpy's closed form of
'! var/testdata/svar_lr_reference.py), checks that the long-run responses
'! @LRRSP meet the zero of element (1, 2) to rounding (their value there is rounding noise, so
'! the program prints the comparison with 1e-12 times element (1, 1)) and saves. The second
'! process loads the file and reads B(1, 1) = 0.041667904642111 from the saved structural
'! results (numpy's figure to the 12 digits shown). Group: var.
'! fixture: var/testdata/lutkepohl_e1.csv
'! part: first
'! creates: svarlr.zf1
create q 1960q1 1982q4
read lutkepohl_e1.csv 3
series dli = dlog(invest)
series dly = dlog(income)
series dlc = dlog(cons)
smpl 1960q1 1978q4
var v.ls 1 2 dli dly dlc
v.append(svar) @lr1(@u2) = 0
v.append(svar) @lr1(@u3) = 0
v.append(svar) @lr2(@u3) = 0
v.svar(rtype=text, c=1e-10)
v.impulse(10, imp=struct, t) dli dly dlc @ 1 2 3
matrix lrr = v.@lrrsp
= @abs(lrr(1, 2)) < 1e-12 * lrr(1, 1)
save svarlr
'! part: second
load svarlr
matrix bm = v.@svarbmat
= bm(1, 1)
