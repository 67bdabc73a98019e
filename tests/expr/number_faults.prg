'! args: --max-errors 20
'! status: 1
' number_faults: formula functions far out in their arguments give their exact limits, the
' operations outside their domain report their errors, and every finite value is stored
' group: expr (run with --max-errors 20, so that the failing cases do not end the run)
' 1. a workfile of one observation
CREATE U 1
' 2. the incomplete gamma family far beyond its shape: erf(7e8) = 1; the upper tail of
'    chi-square 1e21 with 3 df is 0; P(Poisson(1e21) <= 3) = 0; P(1/2, 1e30) = 1; the GED
'    cdf at -1e100 is 0 (each tail below the smallest double)
GENR R = @ERF(7E8)
= R(1)
GENR R = @CHISQ(1E21, 3)
= R(1)
GENR R = @CPOISSON(3, 1E21)
= R(1)
GENR R = @GAMMAINC(1E30, 0.5)
= R(1)
GENR R = @CGED(-1E100, 0.843)
= R(1)
' 3. the chi-square quantile of 1e-300 with 1 df is (1e-300 Gamma(3/2))^2 2 = 1.6e-600: 0
GENR R = @QCHISQ(1E-300, 1)
= R(1)
' 4. each operation outside its domain reports its error once and writes NA, as SQR(-1)
'    and LOG(0) do: 471 for a negative base to a power that is no integer (line 26), 68
'    naming ARCSIN (27), ARCCOS (28), ^ for 0 to a negative power (29) and FMOD for a
'    remainder by 0 (30); 67 (31) and 64 (32); the last leaves NA
GENR R = (-8)^(1/3)
GENR R = @ASIN(2)
GENR R = @ACOS(2)
GENR R = 0^(-1)
GENR R = @MOD(3, 0)
GENR R = SQR(-1)
GENR R = LOG(0)
= R(1)
' 5. a denormal number is stored by GENR as by a scalar assignment: 1e-308 x 1e308 = 1
GENR X = 1E-308
= X(1) * 1E308
SCALAR S = -1E-308
= S * 1E308
' 6. FILL stores 1e153 and 1e200 as an element assignment stores 1e200
VECTOR(2) W
W.FILL 1E153, 1E200
= W(1) / 1E153
= W(2) / 1E200
W(1) = 1E200
= W(1) / 1E200
