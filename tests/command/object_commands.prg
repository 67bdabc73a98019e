'! args: --max-errors 20
'! status: 1
' object_commands: declarations of every kind this version makes, conversions between series
' and matrices, copies, renames and deletions by pattern, saved as objects.zf1 (the command
' tests read the file back and check names, types and values)
' group: command (run with --max-errors 20, so that the failing cases do not end the run)
' 1. an annual workfile 1990-1995; X = 1 .. 6 made by a declaration with an equation (each
'    GENR reports "successfully computed.")
CREATE A 1990 1995
SERIES X = @TREND + 1
' 2. a named NA series, then filled: YY = 2 X; Y under the full type word
NEW SE YY
GENR YY = 2 * X
SERIES Y = 0
' 3. samples: S1 set by its SMPL text; an unnamed one is SMPL1
SAMPLE S1 1991 1993
SAMPLE
' 4. a group of X and YY; untitled matrices (no window holds them) and a table (its window shows it)
GROUP GX X YY
NEW MATRIX(3,4)
NEW ROWVECTOR(5)
NEW TABLE(10,4)
' 5. error 83 "already exists and is of the wrong type" (line 23); ARCH of the constant Y (its
'    likelihood has no value: line 24); a state-space object (deleted before SAVE); no object: 189
SERIES GX
EQUATION(H) E1.ARCH Y = C(1) + C(2)*X + [MA(1)=0.5]
NEW SSPACE SS1
EQUATION .LS Y C X
' 6. V = X over 1993-1995; MX = the group GX as a 6 x 2 matrix; MX back into the new group
'    GM of the new series SER01 and SER02
SMPL 1993 1995
STOM(X, V)
SMPL @ALL
STOMNA(GX, MX)
MTOS(MX, GM)
' 7. a lag on a series target: 135 (line 36); a series into MTOS: 240 (line 37); a missing
'    source: 6 (line 38)
MTOS(V, Y(1))
MTOS(X, V)
STOM(NOPE, V)
' 8. W1 = 7 and W2 = 8 copied by pattern to T1 and T2, which are renamed by pattern to K1 and
'    K2; a wildcard left in the destination: 480 (line 46); a pattern that does not fit the
'    other: 828 (line 47)
GENR W1 = 7
GENR W2 = 8
COPY W* T*
RENAME T* K*
COPY X Y*
RENAME K* Z
' 9. deletions by pattern and by name; C and RESID are passed over without a word, as in a
'    program; a word matching nothing: 6 (line 52)
DELETE W* Y
DELETE C RESID SS1
DELETE NOTHING*
SAVE objects
