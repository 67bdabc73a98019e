'! GARCH(1,1) with no backcast (option Z) and threshold GARCH(1,1) with backcast, typed as
'! commands over the 500 returns R of the ARCH fixture (equation/testdata/arch_fixture.csv, read
'! into a workfile); then an explicit mean equation of Y with the variance regressor Z and no
'! backcast, and ARMA means of A. The tables must equal the golden ones, whose numbers are the
'! reference script's (equation/testdata/arch_reference.txt, made by arch_reference.py: ml_coef_0,
'! se_opg_0 and ml_logl_0 for EQ1; tarch_coef_1, tarch_se_opg_1 and tarch_logl_1 for EQ2; the
'! explicit_lin_z_ lines for EQ3, the arma_ lines for EQ4, the inmean_arma_ lines for EQ5, the
'! ARMA(1,1) mean with the conditional standard deviation in it, and the fixed_ma_ lines for EQ6,
'! whose bracket fixes its MA value; EQ6's derivatives follow) rounded to the table's format; =
'! EQ1.@LOGL shows the log likelihood to 11 digits. The date and time of the tables' header are
'! written DATE and TIME.
'! fixture: equation/testdata/arch_fixture.csv
create u 500
read arch_fixture.csv 7
equation eq1.arch(1,1,z,c=1e-8) r c
eq1.output
equation eq2.arch(1,1,t,c=1e-8) r c
eq2.output
= eq1.@logl
equation eq3.arch(1,1,z,c=1e-8) y = c(1) + c(2)*x @ z
eq3.output
equation eq4.arch(1,1,c=1e-8) a c ar(1) ma(1)
eq4.output
equation eq5.arch(1,1,m,c=1e-8) a c ar(1) ma(1)
eq5.output
equation eq6.arch(1,1,c=1e-8) a = c(1) + [ma(1)=0.3, backcast=2]
eq6.output
eq6.derivs
