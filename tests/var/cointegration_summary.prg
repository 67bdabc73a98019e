'! The five-model Johansen summary on the Danish money data of var/coint/testdata/denmark.csv (LRM
'! LRY IBO IDE, 1974Q1-1987Q3, lagged differences 1 to 1, the centred seasonal dummies SD1-SD3 as
'! exogenous series). The group G with option S and the VAR V (lags 1 2, C and the dummies) with
'! option F print the same summary; an exogenous "C" adds nothing. The VAR keeps its estimates
'! (@logl the same before and after). The date and time of the tables are written DATE and TIME.
'! The expected output was written by hand from the table's layout and the peers' figures, not
'! taken from the program: the log likelihoods by rank and model are gretl's vecm
'! (var/coint/testdata/denmark_gretl.txt; cases B, C and D also urca's ca.jo, denmark_cajo.txt);
'! AIC = -2 LL / T + 2 np / T and SC = -2 LL / T + np ln T / T with T = 53 and np = 16 + 8 r, plus
'! 4 for the unrestricted constant of C, D and E, r for the restricted term of B and D, 4 for the
'! trend of E (the exogenous series are not counted); smallest AIC -24.30624 at B, rank 1,
'! smallest SC -23.48337 at A and B, rank 0 (one model); the selections are the first rank whose
'! statistic 2 (LL(4) - LL(r)) or 2 (LL(r + 1) - LL(r)) falls below the Osterwald-Lenum 5% value
'! (trace 0 0 0 0 0; max-eigenvalue 0 1 1 0 0: 30.09 > 28.14 in B, 28.59 > 27.07 in C, 10.36 below
'! both). @logl = 651.431542114 is statsmodels' VAR(2) with the constant and the dummies (llf =
'! 678.643845880) in the d.f.-adjusted form of the VAR's output, llf - T n/2 ln(T/(T - k)) with n
'! = 4, k = 12.
'! fixture: var/coint/testdata/denmark.csv
create q 1974:1 1987:3
read denmark.csv 8
group g lrm lry ibo ide
g.coint(s, 1) @ sd1 sd2 sd3
var v.ls 1 2 lrm lry ibo ide @ c sd1 sd2 sd3
= v.@logl
v.coint(f, 1) @ sd1 sd2 sd3
= v.@logl
g.coint(s, 1) @ c sd1 sd2 sd3
