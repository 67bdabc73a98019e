'! args: --max-errors 20
'! status: 1
' formula_roads: a formula gives the same value, or reports the same error, whether GENR or a
' scalar statement evaluates it
' group: expr (run with --max-errors 20, so that the failing cases do not end the run)
' 1. a workfile of one observation
CREATE U 1
' 2. each operation outside its domain, by GENR (first line of a pair) and by a scalar statement
'    (second line), reports the same error: 471 for a negative base to a power that is no
'    integer (lines 10, 11); 68 naming ^ for 0 to a negative power (12, 13), ARCSIN (14, 15),
'    ARCCOS (16, 17) and FMOD for a remainder by 0 (18, 19)
GENR R = (-8)^(1/3)
SCALAR S1 = (-8)^(1/3)
GENR R = 0^(-1)
SCALAR S2 = 0^(-1)
GENR R = @ASIN(2)
SCALAR S3 = @ASIN(2)
GENR R = @ACOS(-1.5)
SCALAR S4 = @ACOS(-1.5)
GENR R = @MOD(3, 0)
SCALAR S5 = @MOD(3, 0)
' 3. the same operations inside their domains, NA among them, give the same values by both
'    roads: (-8)^3 = -512, 0^0.5 = 0, @ASIN(1) * 2 = pi, @ACOS(NA) = NA, @MOD(-7, 3) = -1 (the
'    sign of x); each line shows the GENR value and the scalar value
GENR R = (-8)^3
SCALAR V = (-8)^3
= R(1)
= V
GENR R = 0^0.5
V = 0^0.5
= R(1)
= V
GENR R = @ASIN(1) * 2
V = @ASIN(1) * 2
= R(1)
= V
GENR R = @ACOS(NA)
V = @ACOS(NA)
= R(1)
= V
GENR R = @MOD(-7, 3)
V = @MOD(-7, 3)
= R(1)
= V
' 4. every finite value is kept by both roads, a product of 1e-200, a denormal quotient and a
'    power of 1e200 too: each shown scaled back to 1
GENR R = 1E-200 * 1
V = 1E-200 * 1
= R(1) * 1E200
= V * 1E200
GENR R = 1E-300 / 1E10
V = 1E-300 / 1E10
= R(1) * 1E300 * 1E10
= V * 1E300 * 1E10
GENR R = 10^200
V = 10^200
= R(1) / 1E200
= V / 1E200
' 5. a display line computes as a scalar statement: 68 naming ^ (line 59) and the small
'    product shown as it is
= 0^(-1)
= 1E-200 * 1E-10
