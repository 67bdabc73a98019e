# unit_root_tests_reference.R: the figures of unit_root_tests.out as R's urca, sandwich and lmtest
# give them for the series Y of unit_root_tests.prg (62 years, 1909-1970).
#
# Made with R 4.2.2, urca 1.3-3, sandwich 3.0-2, lmtest 0.9-40 (Debian r-base-core, r-cran-urca,
# r-cran-sandwich, r-cran-lmtest). Rerun from this folder:
#
#     Rscript unit_root_tests_reference.R > unit_root_tests_reference.txt
#
# The program's options as the peers' (see stats/unitroot/testdata/nelson_plosser_reference.R):
# KPSS B=4 is ur.kpss(use.lag = 4); ERS HAC=ARDT B=2 is (S(abar) - abar S(1)) / f0 with S(abar)
# from urca's GLS-detrended yd, S(1) the sum of squared differences, f0 = SSR/T / (1 - b1 - b2)^2
# of ur.df(drift, lags = 2); DF-GLS LAG=2 is ur.ers(DF-GLS, trend, lag.max = 2); Ng-Perron
# HAC=ARGLS B=2 is Ng and Perron's (2001) closed forms of that yd and that regression. The
# equations' statistics: R's lm; the information criteria -2 logL / T + 2 k / T and
# -2 logL / T + k log(T) / T; R-squared about the dependent variable's mean.
suppressMessages({
    library(urca)
    library(sandwich)
    library(lmtest)
})
y <- c(4.707648, 4.720955, 4.740525, 4.843795, 4.926380, 5.019101, 5.029042, 5.025841, 5.064252, 5.147866, 5.263061, 5.335145, 5.340979, 5.355614, 5.459944, 5.498096, 5.554239, 5.586202, 5.561372, 5.617561, 5.592889, 5.565626, 5.558203, 5.648618, 5.673003, 5.691676, 5.696381, 5.602652, 5.528835, 5.507797, 5.587318, 5.618022, 5.707088, 5.713117, 5.755936, 5.683908, 5.639787, 5.694984, 5.671588, 5.583164, 5.643811, 5.635832, 5.579990, 5.565522, 5.576047, 5.549520, 5.510469, 5.432165, 5.432518, 5.398051, 5.461352, 5.482642, 5.549338, 5.668947, 5.796572, 5.835713, 5.884536, 5.980909, 6.052186, 6.093656, 6.070101, 6.109070)
n <- length(y)
show <- function(label, x) cat(sprintf("%-28s %s\n", label, paste(sprintf("%.10g", x), collapse = " ")))
equation <- function(reg, dependent) {
    s <- summary(reg)
    k <- length(coef(reg))
    T <- length(dependent)
    ssr <- sum(residuals(reg)^2)
    r2 <- 1 - ssr / sum((dependent - mean(dependent))^2)
    ll <- as.numeric(logLik(reg))
    print(coef(s), digits = 10)
    show("R-squared, adjusted", c(r2, 1 - (1 - r2) * (T - 1) / (T - k)))
    show("S.E., SSR, log likelihood", c(s$sigma, ssr, ll))
    show("mean, S.D. dependent", c(mean(dependent), sd(dependent)))
    show("Akaike, Schwarz", c(-2 * ll / T + 2 * k / T, -2 * ll / T + k * log(T) / T))
    show("Durbin-Watson", dwtest(reg)$statistic)
    if (!is.null(s$fstatistic))
        show("F, Prob(F)", c(s$fstatistic[1], pf(s$fstatistic[1], s$fstatistic[2], s$fstatistic[3], lower.tail = FALSE)))
}

cat("KPSS, trend, bandwidth 4\n")
k <- ur.kpss(y, type = "tau", use.lag = 4)
show("LM, gamma0, f0", c(k@teststat, sum(k@res^2) / n, n * lrvar(k@res, type = "Newey-West", lag = 4, prewhite = FALSE, adjust = FALSE)))
trend <- 0:(n - 1)
equation(lm(y ~ trend), y)

cat("\nERS, constant, AR 2 lags\n")
yd <- ur.ers(y, type = "DF-GLS", model = "constant")@yd
abar <- 1 - 7 / n
s_abar <- yd[1]^2 + sum((yd[-1] - abar * yd[-n])^2)
s_one <- sum(diff(y)^2)
reg <- ur.df(y, type = "drift", lags = 2)@testreg
f0 <- sum(residuals(reg)^2) / length(residuals(reg)) / (1 - sum(coef(reg)[c("z.diff.lag1", "z.diff.lag2"), 1]))^2
show("P, f0", c((s_abar - abar * s_one) / f0, f0))

cat("\nDF-GLS, trend, 2 lags\n")
r <- ur.ers(y, type = "DF-GLS", model = "trend", lag.max = 2)
show("tau, yd(1909)", c(r@teststat, r@yd[1]))
# urca keeps the regression's summary only: the same lm of D(yd) on yd(-1) and two lagged
# differences of urca's yd, which reproduces urca's coefficients.
yd <- r@yd
d <- diff(yd)
frame <- data.frame(dy = d[3:(n - 1)], lag1 = yd[3:(n - 1)], dlag1 = d[2:(n - 2)], dlag2 = d[1:(n - 3)])
reg <- lm(dy ~ 0 + lag1 + dlag1 + dlag2, data = frame)
stopifnot(all(abs(coef(reg) - coef(r@testreg)[, 1]) < 1e-12))
equation(reg, frame$dy)

cat("\nNg-Perron, trend, GLS-detrended AR 2 lags\n")
yd <- r@yd
b <- coef(r@testreg)[, 1]
f0 <- sum(residuals(r@testreg)^2) / length(residuals(r@testreg)) / (1 - b[2] - b[3])^2
kappa <- sum(yd[-n]^2) / (n - 1)^2
mza <- (yd[n]^2 / (n - 1) - f0) / (2 * kappa)
msb <- sqrt(kappa / f0)
mpt <- (13.5^2 * kappa + 14.5 * yd[n]^2 / n) / f0
show("MZa, MZt, MSB, MPT, f0", c(mza, mza * msb, msb, mpt, f0))
