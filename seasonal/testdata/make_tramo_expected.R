# make_tramo_expected.R: the figures tests/seasonal/tramo_run.sh expects, from R's decompose():
# the ratio to the centred 2 x 4 moving average, its quarterly means rescaled to a product of 1
# (decompose scales them to a mean of 1; the rescaling does not depend on that scale). Printed:
# the adjusted values of 1990Q1 and 1993Q4, the adjusted forecasts of 1994Q1 and 1994Q2, and
# the forecasts themselves (the same quarter a year before).
x <- c(10, 12, 14, 9, 11, 13, 15, 10, 12, 14, 16, 11, 13, 15, 17, 12)
d <- decompose(ts(x, frequency = 4, start = c(1990, 1)), type = "multiplicative")
f <- d$figure / exp(mean(log(d$figure)))
sa <- x / rep(f, 4)
for (v in c(sa[1], sa[16], x[13] / f[1], x[14] / f[2], x[13], x[14]))
    cat(sprintf("%.12g\n", v))
