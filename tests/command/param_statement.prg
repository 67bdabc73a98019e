'! args: --max-errors 10
'! status: 1
' param_statement: a PARAM statement that fails sets no coefficient, the pairs before the
' failing one included; one that succeeds sets every pair
' group: command (run with --max-errors 10, so that the failing cases do not end the run)
' 1. a workfile, C(1) = 7, C(2) = 8 and a coefficient vector BETA of 2 elements with BETA(1) = 4
CREATE U 5
PARAM 1 7 2 8
COEF(2) BETA
PARAM BETA(1) 4
' 2. the last index has no value: error 88 "Error in Param statement"; C(1) stays 7
PARAM 1 2 3
= c(1)
' 3. the second index is out of range: error 119; C(1) stays 7 and C(2) stays 8
PARAM 1 5 2 6 0 1
= c(1)
= c(2)
' 4. a value that is no number after a good pair of BETA: error 88; BETA(1) stays 4
PARAM BETA(1) 9 1 X
= beta(1)
' 5. a missing coefficient vector after a good pair: error 6; C(1) stays 7
PARAM 1 5 GAMMA(1) 2
= c(1)
' 6. a statement without error sets every pair: C(1) = 0.5, BETA(2) = -3
PARAM 1 0.5 BETA(2) -3
= c(1)
= beta(2)
