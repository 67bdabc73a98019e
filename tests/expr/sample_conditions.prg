'! args: --max-errors 20
'! status: 1
' sample_conditions: SMPL ... IF conditions compiled and run by the expression engine: dates,
' lags, AND, OR and NA; an error met at an observation the condition reads stops SMPL and
' leaves the sample as it was, so the errors below show which observations were read
' group: expr (run with --max-errors 20, so that the failing cases do not end the run)
' 1. an annual workfile 1990-2000 (RESID is NA everywhere)
CREATE A 1990 2000
' 2. a condition on the dates: the header shows its text
SMPL 1990 2000 IF @YEAR >= 1995 AND @TREND(1990) <> 7
WF UNTITLED
' 3. 1/(@YEAR-1990) is read at 1990: error 66 "Division by zero", the sample stays
SMPL @ALL IF 1/(@YEAR-1990) > 0
' 4. with a lag of one observation, 1990 is left out before the condition is read: no error
SMPL @ALL IF RESID(-1) = NA AND 1/(@YEAR-1990) > 0
WF UNTITLED
' 5. date pairs that leave 1990 out: no error
SMPL 1991 2000 IF 1/(@YEAR-1990) > 0
' 6. NA = NA is 1, so 1/((RESID = NA) - 1) divides by zero: error 66
SMPL @ALL IF 1/((RESID = NA) - 1)
' 7. NA OR 1 is 1: error 66; NA OR 0 is NA, and 1/NA is NA without error
SMPL @ALL IF 1/(((RESID > 0) OR 1) - 1)
SMPL @ALL IF 1/((RESID > 0) OR 0)
' 8. NA AND 0 is NA: no error; 1 AND 0 is 0: error 66
SMPL @ALL IF 1/((RESID > 0) AND 0)
SMPL @ALL IF 1/(1 AND 0)
' 9. a condition cut short: error 14 "Syntax error"; a name the workfile lacks: error 6
'    "X is not defined"; the header keeps the last sample set, the first of case 8
SMPL @ALL IF RESID >
SMPL @ALL IF X >
WF UNTITLED
' 10. once X exists, the same condition cut short after it is error 14 "Syntax error"
GENR X = 1
SMPL @ALL IF X >
