'! args: --max-errors 10
'! status: 1
' uroot_counts_beyond_sample: unit root tests refuse a lag or a bandwidth the sample cannot carry
' before building the test equation (error 29): ADF with LAG=10000 and DF-GLS with LAG=100000
' built the equation's text term by term for minutes (lag 10,000: over a minute) before the same
' answer; PP with BAND=1E300 ended in an internal error and BAND=1E10 printed a statistic of
' -90421 on 100 observations. The limits by hand: a lag of L has L + 1 coefficients, more than
' the 100 observations; a kernel bandwidth reaches no further than the 99 observations of the
' test regression. The session goes on.
' group: stats
create u 100
rndseed 5
series x = nrnd
' 1. lines 13 to 17: refused
x.uroot(adf, lag=10000)
x.uroot(dfgls, lag=100000)
x.uroot(adf, lag=100)
x.uroot(pp, band=1e300)
x.uroot(pp, band=1e10)
= @obs(x)
