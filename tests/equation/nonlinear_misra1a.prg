'! status: 1
' nonlinear_misra1a: nonlinear least squares of an explicit equation over NIST StRD Misra1a from
' its first certified start, with the settings echo, the convergence note and the certified values
' group: equation
' 1. an undated workfile of Misra1a's 14 observations (y, x as NIST StRD Misra1a.dat gives them)
CREATE U 14
series y
y.fill 10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78
series x
x.fill 77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0
' 2. start 1 of the certified file: b1 = 500, b2 = 0.0001
param 1 500 2 1e-4
' 3. the explicit equation by LS with a tight criterion and the settings shown
equation eq1.ls(c=1e-10, m=1000, showopts) y = c(1)*(1-exp(-c(2)*x))
' 4. the certified values to the digits shown (NIST StRD Misra1a.dat): b1 = 2.3894212918E+02,
'    b2 = 5.5015643181E-04, SSR 1.2455138894E-01, residual standard deviation 1.0187876330E-01;
'    the estimates agree to 9 or more digits
= c(1)
= c(2)
= eq1.@ssr
= eq1.@se
' 5. a random draw in the equation: error 707, "in equation specification" (line 22)
equation eq2.ls y = c(1)*(1-exp(-c(2)*x)) + @rnorm
