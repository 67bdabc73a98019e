' hostile_values: numbers at the edges of the doubles given as data or as counts are refused with
' a clear error, and the session goes on. A classifier holding -1.7e308 and 1.7e308 spans more
' than a double holds: STATBY and FREQ refuse automatic bins for it (error 628, their bin count
' was no number) and HIST refuses its bins (error 60; it ended in internal error 500). Option
' values beyond 2^22 are error 65; counts of AUTO, ARCHTEST and RESET beyond the integers are
' the largest integer, which 40 observations cannot carry (error 29; RESET(7200000000) ran with
' one term and a count of 25 digits took the default); unit root lags likewise.
' group: stats
'! args: --max-errors 40
'! status: 1
create u 40
series k = @mod(@trend, 4)
series y = @sin(@trend) + @trend/10
equation e.ls y c k
series x = 1.7e308
x(2) = -1.7e308
x(3) = 0
' 1. lines 17 to 19: data beyond the range of the doubles
k.statby(v=1) x
x.freq(v=1)
x.hist
' 2. lines 21 to 24: option values beyond 2^22
y.statby(v=1e300) k
y.statby(b=-1e300) k
k.freq(v=7.2e9)
k.freq(b=1e300)
' 3. lines 26 to 30: counts beyond the integers
e.auto(7200000000)
e.auto(1000000000000000000000000)
e.archtest(7200000000)
e.reset(7200000000)
e.reset(1000000000000000000000000)
' 4. lines 32 to 36: unit root lags and bandwidths
y.uroot(adf, lag=7.2e9)
y.uroot(adf, lag=1e300)
y.uroot(adf, maxlag=1e300)
y.uroot(pp, hac=ar, band=7.2e9)
y.uroot(pp, hac=ar, band=1e300)
= @obs(y)
