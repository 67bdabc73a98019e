'! The EDF test of series as a command: R's precip (70 cities) and Nile (100 years) read from
'! stats/distributions/testdata, fitted by the gamma and Weibull (scale free or fixed at 40),
'! logistic (with its settings and starting values shown) and normal (every parameter given)
'! distributions. Every estimate, standard error and log likelihood of the golden tables is the
'! reference script's (stats/distributions/testdata/distributions_reference.py, ml_reference.csv)
'! rounded to the table's format; z is value / standard error and its probability two-sided
'! normal. C(1) and C(2) hold the same values before and after each fit. Option S with C(1) = -3
'! and C(2) = 0.5 starts the extreme-value fit where the density underflows: error 612 at the
'! smallest value (456, observation 43), the first the sorted fit meets. Each table's EDF block
'! carries the statistics of stats/distributions/testdata/edf_reference.py (edf_reference.csv) to
'! six digits: Nile's normal with both estimated (Lilliefors, W2, U2, A2) and with both given (all
'! seven), precip's Weibull as the extreme-value test of -ln x, its exponential on the 69 values
'! above the smallest; the series U (0.1, 0.3, ..., 0.9) against uniform(0, 1) gives D+ = D- =
'! 0.1, V = 0.2, W2 = U2 = 1/60, and with both ends estimated tests 0.25, 0.5, 0.75 (3
'! observations). The date and time of the tables' header are written DATE and TIME.
'! fixture: stats/distributions/testdata/precip.csv stats/distributions/testdata/nile.csv
'! args: --max-errors 5
'! status: nonzero
create u 70
read precip.csv 1
c(1) = 11
c(2) = 22
= c(1)
= c(2)
precip.edftest(type=gamma, c=1e-10)
precip.edftest(type=weibull)
precip.edftest(type=weibull, p2=40)
precip.edftest(type=exp)
= c(1)
= c(2)
create u 100
read nile.csv 1
c(1) = -3
c(2) = 0.5
nile.edftest
nile.edftest(type=logistic, showopts)
nile.edftest(type=normal, p1=900, p2=170)
nile.edftest(type=xmax, s)
= c(1)
= c(2)
create u 5
series u = (2 * @trend + 1) / 10
u.edftest(type=uniform, p1=0, p2=1)
u.edftest(type=uniform)
