'! A vector error-correction model of the Danish money data (Johansen and Juselius 1990: LRM,
'! LRY, IBO, IDE, 1974Q1-1987Q3, var/coint/testdata/denmark.csv) with its cointegrating relation
'! restricted by the text "b(1,1)=1, b(1,2)=-1" (money and income with opposite coefficients),
'! estimated, turned into relation series, saved and read back by two processes. The first
'! process makes the centred seasonal dummies S1-S3 (@seas(q) - 0.25), estimates the VEC of
'! case B (constant in the relation) with one lagged difference and one relation, first without
'! and then with the restrictions (convergence 1e-10), makes the restricted relation series
'! COINTEQ01 in group CG and shows it, then saves. The second process loads the file and makes
'! the relation series again from the relation the VEC kept: COINTEQ02 in group CG2, the same
'! values. Every number is beta' (y(-1), 1) with urca's restricted relation (blrtest with H =
'! (1, -1, 0, 0, 0)', e3, e4, e5: 1 -1 5.300435 -4.290432 -6.264457), from
'! var/coint/testdata/denmark_restricted.R, to the eight decimals shown: the mask drops the
'! ninth, where the two computations may round apart. Group: var.
'! fixture: var/coint/testdata/denmark.csv
'! mask: s/\(\.[0-9]\{8\}\)[0-9]$/\1/
'! part: first
'! creates: cr.zf1
create q 1974:1 1987:3
read denmark.csv 8
series s1 = @seas(1) - 0.25
series s2 = @seas(2) - 0.25
series s3 = @seas(3) - 0.25
var v.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3
v.append(coint) b(1,1)=1, b(1,2)=-1
v.ec(b, 1, restrict, c=1e-10) 1 1 lrm lry ibo ide @ s1 s2 s3
v.makecoint cg
show cg
save cr
'! part: second
load cr
v.makecoint cg2
show cg2
