'! The GARCH(1,1) benchmark of Fiorentini, Calzolari and Panattoni (1996) on the 1,974 DEM/GBP
'! returns (equation/testdata/dem2gbp.csv, fGarch's dem2gbp written by dem2gbp_reference.R),
'! estimated with a constant mean and option Z, whose pre-sample variance is the residual variance
'! of the starting least-squares fit (FCP's is the mean squared residual at the current mu, which
'! moves mu from the published -0.00619041 to -0.00617319). EQ1 gives its estimates, outer-product
'! standard errors and log likelihood, EQ2 (option H) its Bollerslev-Wooldridge standard errors,
'! EQ3 (threshold GARCH, option T) its estimates, the threshold term's standard error and its log
'! likelihood. The golden figures are gretl's maximisation of the same likelihood under the same
'! rule (equation/testdata/dem2gbp_gretl.txt, lines z_coef, z_se_op, z_logl plus 1974 x
'! 3.32046727e-8 for the program's constant 0.9189385, z_se_bw, and zt_coef, zt_se_op, zt_logl),
'! each rounded to 5 to 9 significant digits, where gretl's figure and the program's agree (about
'! 1e-7 relative; the threshold term's coefficient, along which the likelihood is flat, about
'! 5e-7 at the same log likelihood). Group: equation.
'! fixture: equation/testdata/dem2gbp.csv
create u 1974
read dem2gbp.csv 1
equation eq1.arch(1,1,z,c=1e-10) r c
= @round(eq1.@coefs(1) * 1e8) / 1e8
= @round(eq1.@coefs(2) * 1e7) / 1e7
= @round(eq1.@coefs(3) * 1e7) / 1e7
= @round(eq1.@coefs(4) * 1e7) / 1e7
= @round(eq1.@stderrs(1) * 1e9) / 1e9
= @round(eq1.@stderrs(2) * 1e9) / 1e9
= @round(eq1.@stderrs(3) * 1e7) / 1e7
= @round(eq1.@stderrs(4) * 1e8) / 1e8
= @round(eq1.@logl * 1e6) / 1e6
equation eq2.arch(1,1,z,h,c=1e-10) r c
= @round(eq2.@stderrs(1) * 1e9) / 1e9
= @round(eq2.@stderrs(2) * 1e8) / 1e8
= @round(eq2.@stderrs(3) * 1e8) / 1e8
= @round(eq2.@stderrs(4) * 1e8) / 1e8
equation eq3.arch(1,1,t,z,c=1e-10) r c
= @round(eq3.@coefs(1) * 1e7) / 1e7
= @round(eq3.@coefs(2) * 1e8) / 1e8
= @round(eq3.@coefs(3) * 1e7) / 1e7
= @round(eq3.@coefs(4) * 1e6) / 1e6
= @round(eq3.@coefs(5) * 1e7) / 1e7
= @round(eq3.@stderrs(4) * 1e7) / 1e7
= @round(eq3.@logl * 1e6) / 1e6
