'! Cointegration restriction texts that are wrong stop the restricted Johansen test and the
'! restricted VEC estimation with their own message before anything is estimated, over the Danish
'! money data (Johansen and Juselius 1990: LRM, LRY, IBO, IDE, 1974Q1-1987Q3,
'! var/coint/testdata/denmark.csv) with the centred seasonal dummies S1-S3. Each case clears the
'! VAR's restriction text, appends one line and asks for the test of case B (constant in the
'! relation) with one relation: a product of two coefficients (not linear), a non-zero constant
'! on alpha, alpha and beta in one restriction, a division by zero, B(5,1) (four series: the
'! fifth relation is beyond the three the test can have), alpha of the first relation restricted to
'! zero in every equation; each is error 998 (subject and detail as the user sees them). The
'! last case asks for a restricted VEC with a wrong text and gets the parser's message there too. The messages are typed from the
'! documentation. Group: var.
'! args: --max-errors 20
'! status: nonzero
'! fixture: var/coint/testdata/denmark.csv
create q 1974:1 1987:3
read denmark.csv 8
series s1 = @seas(1) - 0.25
series s2 = @seas(2) - 0.25
series s3 = @seas(3) - 0.25
var v.ls 1 2 lrm lry ibo ide @ c s1 s2 s3
v.append(coint) b(1,1)*b(1,2)=0
v.coint(b, 1, r)
v.cleartext(coint)
v.append(coint) a(1,1)=1
v.coint(b, 1, r)
v.cleartext(coint)
v.append(coint) a(1,1)+b(1,1)=0
v.coint(b, 1, r)
v.cleartext(coint)
v.append(coint) b(1,1)/(1-1)=0
v.coint(b, 1, r)
v.cleartext(coint)
v.append(coint) b(5,1)=0
v.coint(b, 1, r)
v.cleartext(coint)
v.append(coint) a(1,1)=0, a(2,1)=0, a(3,1)=0, a(4,1)=0
v.coint(b, 1, r)
v.cleartext(coint)
v.append(coint) b(1,1)=1, b(1,2) b(1,3)
v.ec(b, 1, restrict) 1 1 lrm lry ibo ide @ s1 s2 s3
