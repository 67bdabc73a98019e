'! The likelihood object end to end: the probit of Spector and Mazzeo's grade data written as a
'! log likelihood with its scores as @DERIV series, estimated from zeros, shown, saved, and read
'! back in a new process. Every figure of the table comes from R (system/testdata/
'! logl_reference.R: glm's probit estimates and log likelihood; the standard errors those of
'! the inverse outer product of the scores at glm's estimates), z = estimate / standard error,
'! its two-sided normal probability, L/n, AIC (8 - 2L)/32, SC (4 ln 32 - 2L)/32 and HQ
'! (8 ln ln 32 - 2L)/32 computed from them in R, all rounded to the table's format by hand.
'! The iteration count is the optimiser's and is masked; the date and time are written DATE
'! and TIME. A second run from zeros by BHHH steps (option B) with SHOWOPTS gives the same
'! figures under the BHHH method line and the settings lines (analytic derivatives, the
'! tolerance and the starting values). The coefficient read back is glm's C(2) to six decimals.
'! fixture: system/testdata/spector.csv
'! mask: s/Convergence achieved after [0-9]* iterations/Convergence achieved after N iterations/
'! part: save
'! creates: t1.zf1
create u 32
read spector.csv 4
logl l1
l1.append xb = c(1) + c(2)*gpa + c(3)*tuce + c(4)*psi
l1.append lf = grade*log(@cnorm(xb)) + (1 - grade)*log(1 - @cnorm(xb))
l1.append @logl lf
l1.append lam = grade*@dnorm(xb)/@cnorm(xb) - (1 - grade)*@dnorm(xb)/(1 - @cnorm(xb))
l1.append g1 = lam
l1.append g2 = lam*gpa
l1.append g3 = lam*tuce
l1.append g4 = lam*psi
l1.append @deriv c(1) g1 c(2) g2 c(3) g3 c(4) g4
l1.ml(c=1e-10)
l1.output
= l1.@logl
param c(1) 0 c(2) 0 c(3) 0 c(4) 0
l1.ml(b, c=1e-8, showopts)
l1.output
save t1
'! part: load
load t1
= @round(l1.@coefs(2) * 1e6) / 1e6
= l1.@regobs
