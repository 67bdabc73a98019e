'! A vector error-correction model of the Danish money data (Johansen and Juselius 1990: LRM,
'! LRY, IBO, IDE, 1974Q1-1987Q3, var/coint/testdata/denmark.csv) with its cointegrating relation
'! restricted by the text "b(1,1)=1, b(1,2)=-1" (money and income with opposite coefficients),
'! tested, estimated, turned into relation series, saved and read back by two processes. The
'! first process makes the centred seasonal dummies S1-S3 (@seas(q) - 0.25), estimates the VEC of
'! case B (constant in the relation) with one lagged difference and one relation without
'! restrictions and shows it, runs the restricted Johansen test of case B (convergence 1e-10,
'! at most 20000 iterations; the seed 4 fixes the random restart of ranks 2 and 3, whose added
'! free relation starts at zero, and with it whether their switching converges), estimates the
'! VEC under the restrictions (convergence 1e-10) and shows it, makes the restricted relation
'! series COINTEQ01 in group CG and shows it, then saves. The second process loads the file,
'! shows the restricted VEC the VAR kept and makes the relation series again from its relation:
'! COINTEQ02 in group CG2, the same values. Every number is R's (var/coint/testdata/
'! denmark_vec_lm.R, laid out by coint_restricted_expected.py): the relations are urca's (ca.jo
'! normalised on LRM; blrtest with H = (1, -1, 0, 0, 0)', e3, e4, e5: 1 -1 5.300435 -4.290432
'! -6.264457), the error-correction equations lm's regressions of D(y) on beta' (y(-1), 1), the
'! lagged differences and S1-S3 with their statistics, the relations' standard errors the
'! inverse information of their free elements; the test's eigenvalues, statistics, critical
'! values (Osterwald-Lenum 1992), LR 0.043171 and probability are urca's, the restricted log
'! likelihoods Johansen's formula on urca's eigenvalues (ranks 2 and 3 leave relations free:
'! nothing binds). The relation series are beta' (y(-1), 1) to the eight decimals shown
'! (var/coint/testdata/denmark_restricted.R): a mask drops the ninth, where the two computations
'! may round apart. Masks also write N for the iteration counts of the restricted estimations
'! and # for the coefficients of the relations of ranks 2 and 3, which are not identified (their
'! scale is the switching path's own); the date and time of the tables are written DATE and
'! TIME. Group: var.
'! fixture: var/coint/testdata/denmark.csv
'! mask: s/\(\.[0-9]\{8\}\)[0-9]$/\1/
'! mask: s/Convergence achieved after [0-9]* iterations\./Convergence achieved after N iterations./
'! mask: /not all coefficients are identified/,/^=====/{s/-\?[0-9][0-9.]*\(E[-+][0-9]*\)\?/#/g;s/  */ /g}
'! part: first
'! creates: cr.zf1
create q 1974:1 1987:3
read denmark.csv 8
series s1 = @seas(1) - 0.25
series s2 = @seas(2) - 0.25
series s3 = @seas(3) - 0.25
var v.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3
v.output
v.append(coint) b(1,1)=1, b(1,2)=-1
rndseed 4
v.coint(b, 1, r, c=1e-10, m=20000)
v.ec(b, 1, restrict, c=1e-10) 1 1 lrm lry ibo ide @ s1 s2 s3
v.output
v.makecoint cg
show cg
save cr
'! part: second
load cr
v.output
v.makecoint cg2
show cg2
