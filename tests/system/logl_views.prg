'! The likelihood object's derivative views end to end on Spector and Mazzeo's grade data: the
'! probit written as a log likelihood, L1 with its scores as @DERIV series, L2 with numeric
'! derivatives of steps 1e-4 (@DERIVSTEP), both at zero coefficients before any estimation.
'! The check table's numeric sums, the gradient summary's sums, means (sum/32) and Newton
'! direction (sum g g')^-1 sum g come from R (system/testdata/logl_gradients_reference.R:
'! zero_numsum_h4_*, zero_sum*, zero_mean*, zero_newton*), rounded by hand to the tables'
'! format; without @DERIV series the user and difference columns are NA. After estimating L1,
'! MAKEGRADS with N=GG writes G1 and GRAD01 .. GRAD03 and the group GG: the sum of squares of
'! C(1)'s scores at the estimates is R's est_sumsq1 (12.577417502), to six decimals. A name
'! with a lag is refused.
'! fixture: system/testdata/spector.csv
'! status: 1
create u 32
read spector.csv 4
logl l1
l1.append xb = c(1) + c(2)*gpa + c(3)*tuce + c(4)*psi
l1.append lf = grade*log(@cnorm(xb)) + (1 - grade)*log(1 - @cnorm(xb))
l1.append @logl lf
l1.append lam = grade*@dnorm(xb)/@cnorm(xb) - (1 - grade)*@dnorm(xb)/(1 - @cnorm(xb))
l1.append d1 = lam
l1.append d2 = lam*gpa
l1.append d3 = lam*tuce
l1.append d4 = lam*psi
l1.append @deriv c(1) d1 c(2) d2 c(3) d3 c(4) d4
logl l2
l2.append xb = c(1) + c(2)*gpa + c(3)*tuce + c(4)*psi
l2.append lf = grade*log(@cnorm(xb)) + (1 - grade)*log(1 - @cnorm(xb))
l2.append @logl lf
l2.append @derivstep @all 1e-4 1e-4
param c(1) 0 c(2) 0 c(3) 0 c(4) 0
l2.checkderiv
l1.grads
l1.ml(c=1e-10)
l1.makegrads(n=gg) g1
= @round(@sumsq(g1) * 1e6) / 1e6
= @obs(grad03)
= gg.@count
l1.makegrads g1(-1)
