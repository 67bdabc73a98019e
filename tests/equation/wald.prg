'! status: 1
' wald: the Wald test of two exclusion restrictions, the omitted variables test of the same
' pair with its test equation, and a restriction on a coefficient outside the equation
' group: equation
' 1. 40 annual observations; EQ1 = Y C X Z W, EQ0 = Y C X (equation/testdata/
'    specification_tests_reference.R computes the same tests with lm, car and lmtest)
create a 1961 2000
series tt = @trend(1960)
series x = tt/10 + @sin(tt)
series z = @cos(2*tt)
series w = @sin(3*tt)
series y = 1 + 0.5*x + 0.3*@sin(tt^2)
equation eq1.ls y c x z w
equation eq0.ls y c x
' 2. C(3) = C(4) = 0: F 6.039092 with (2, 36) df, chi-square 12.07818 with 2 df; the values
'    -0.149737 and 0.001224 are EQ1's C(3) and C(4), the standard errors theirs
eq1.wald c(3)=0, c(4)=0
' 3. Z and W omitted from EQ0: the same F, LR 11.57238 (probability 0.003070), then the
'    estimation output of LS Y C X Z W (EQ1's coefficients)
eq0.testadd z w
' 4. C(9) is no coefficient of EQ1: error 44 "C(9) is not part of the equation or system"
eq1.wald c(9)=0
