' unit_root_tests: the KPSS, ERS, Ng-Perron and DF-GLS tests of a series typed as commands, their tables
' and SAVE matrices kept through SAVE and LOAD; every figure of the .out (the statistics, the
' variances and the test equations' output) is R's: unit_root_tests_reference.R (urca, sandwich,
' lmtest) prints them into unit_root_tests_reference.txt
' group: stats
' 1. a series Y over 1909-1970
create a 1909 1970
series y
y.fill 4.707648, 4.720955, 4.740525, 4.843795, 4.926380, 5.019101, 5.029042, 5.025841, 5.064252, 5.147866, 5.263061, 5.335145, 5.340979, 5.355614, 5.459944, 5.498096, 5.554239, 5.586202, 5.561372, 5.617561, 5.592889, 5.565626, 5.558203, 5.648618, 5.673003, 5.691676, 5.696381, 5.602652, 5.528835, 5.507797, 5.587318, 5.618022, 5.707088, 5.713117, 5.755936, 5.683908, 5.639787, 5.694984, 5.671588, 5.583164, 5.643811, 5.635832, 5.579990, 5.565522, 5.576047, 5.549520, 5.510469, 5.432165, 5.432518, 5.398051, 5.461352, 5.482642, 5.549338, 5.668947, 5.796572, 5.835713, 5.884536, 5.980909, 6.052186, 6.093656, 6.070101, 6.109070
' 2. KPSS with a trend, Bartlett kernel, bandwidth 4: LM 0.19635152205757503, gamma0
'    0.038474775995634, f0 0.1633936662480398
y.uroot(kpss, t, b=4, save=mk)
' 3. ERS with a constant, spectral OLS autoregression of 2 fixed lags: P 67.77330943211987
'    critical values at T = 62, 0.76 x the 50 row + 0.24 x the 100 row: 1.8892,
'    3.0036, 3.9724
y.uroot(ers, c, hac=ardt, b=2, save=me)
' 4. Ng-Perron with a trend, frozen as TN, GLS-detrended autoregression of 2 lags: MZa -5.096346126582029,
'    MZt -1.5905364120935537, MSB 0.31209348277925547, MPT 17.85440570716281, f0
'    0.008353423869410374
freeze(tn) y.uroot(np, t, hac=argls, b=2, save=mn)
' 5. DF-GLS with a trend and 2 fixed lags: t -1.6128231993910807 over T = 59;
'    critical values at T = 59 from the built-in table: 0.82 x the 50 row + 0.18 x the 100
'    row: -3.7358, -3.1612, -2.8630; RESID holds the detrended series, at 1909
'    -0.18116788413474086
y.uroot(dfgls, t, lag=2)
= @elem(resid, "1909")
' 6. the SAVE matrices (T, lag, statistics, f0) and the frozen table kept through SAVE and LOAD
save urtests
close urtests
load urtests
show mk
show me
show mn
show tn
