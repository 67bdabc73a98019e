# arch_reference.R: conditional variances and log likelihoods of GARCH(2,1) and threshold
# GARCH(1,1) at fixed coefficients over arch_fixture.csv (y and x), computed by fGarch's own
# likelihood routine (the Fortran garchllh behind garchFit, called with the coefficients given).
# Made with R 4.2.2 and fGarch 4022.89 (Debian r-cran-fgarch); rerun in this folder with
#   Rscript arch_reference.R
# Writes arch_fgarch.txt, one name and its numbers per line:
#   fg_coef_<case>      the coefficients in the program's order: c, x, then omega, the ARCH
#                       terms, (the threshold term), the GARCH term
#   fg_presample_<case> the pre-sample variance h0 (below)
#   fg_ll_<case>        the log likelihood with the exact constant log(2 pi) / 2
#   fg_h_<case>         every conditional variance h(1) .. h(500)
#   fg_fit_*            garchFit(~ garch(1, 1)) of r with a constant mean: the estimates mu
#                       omega alpha beta, the pre-sample value M (below), the log likelihood
#                       (exact constant) and the fitted variances h.t at the estimates
# The mean: y(t) = 0.11 + 0.48 x(t) + e(t); fGarch gets w = y - 0.48 x with mu = 0.11.
# The threshold model h(t) = omega + alpha e(t-1)^2 + gamma e(t-1)^2 [e(t-1) < 0] + beta h(t-1)
# is fGarch's APARCH with delta = 2 and leverage: alpha_a (|e| - g e)^2, with
# alpha_a (1 - g)^2 = alpha and alpha_a (1 + g)^2 = alpha + gamma.
#
# The pre-sample rule. fGarch sets h(1) .. h(m), m = max(p, q), all to
# omega + (sum of the ARCH terms + beta) M, M the mean squared residual ("mci"), and starts the
# recursion at m + 1. The program's rule of option Z takes a pre-sample value h0 for every lag
# of e^2 and h before the sample, so that already h(1) = omega + (sum alpha + beta) h0. The two
# meet when fGarch gets m pre-sample observations in front of the data with residual
# +sqrt(h0) (positive, so no threshold term at the first observation, as the program has it)
# and h0 equals fGarch's own initial value: h0 = omega + c M' with c the sum above (the APARCH
# alpha_a for the threshold model) and M' = (m h0 + S) / (n + m), S the sum of squared
# residuals of the n observations, that is h0 = (omega (n + m) + c S) / (n + m - m c). The
# log likelihood leaves out the m added observations, each taken from fGarch's own h and
# residual at them. For GARCH(1,1) m = 1 and fGarch's h(1) = omega + (alpha + beta) M already
# has the program's form: h0 = M, the mean squared residual at the estimates, is the pre-sample
# value that gives the fitted variances of garchFit. (The program's own rules hold sigma2 of the
# starting regression fixed or backcast, so its estimates differ from fGarch's by that
# definition: the tests compare the variances and likelihood at fGarch's estimates.)
suppressMessages(library(fGarch))
data <- read.csv("arch_fixture.csv")

garchllh <- function(y, params, p, q, leverage) {
    n <- length(y)
    # MYPAR: init rule (1 = mci), leverage, mean, delta, skew, shape, order u v p q, scale.
    .Fortran("garchllh", N = as.integer(n), Y = as.double(y), Z = double(n), H = double(n),
             NF = as.integer(length(params)), X = as.double(params),
             DPARM = as.double(c(2, 1, 10)), MDIST = 10L,
             MYPAR = as.integer(c(1L, leverage, 1L, 0L, 0L, 0L, 0L, 0L, p, q, 1L)),
             F = 0, PACKAGE = "fGarch")
}

# params: mu omega alpha(1..p) [gamma] beta; c the persistence fGarch's initial value uses.
evaluate <- function(w, params, p, q, leverage, c) {
    m <- max(p, q)
    n <- length(w)
    mu <- params[1]
    omega <- params[2]
    s <- sum((w - mu)^2)
    h0 <- (omega * (n + m) + c * s) / (n + m - m * c)
    fit <- garchllh(c(rep(mu + sqrt(h0), m), w), params, p, q, leverage)
    stopifnot(abs(fit$H[m] - h0) < 1e-12 * h0)
    added <- sum(dnorm(fit$Z[1:m], 0, sqrt(fit$H[1:m]), log = TRUE))
    list(h0 = h0, ll = -fit$F - added, h = fit$H[-(1:m)])
}

w <- data$y - 0.48 * data$x
out <- file("arch_fgarch.txt", "w")
cat("# fGarch", as.character(packageVersion("fGarch")),
    "on arch_fixture.csv, made by arch_reference.R\n", file = out)
put <- function(name, values) cat(name, sprintf("%.17g", values), "\n", file = out)

garch21 <- c(0.11, 0.48, 0.04, 0.05, 0.03, 0.88)
r <- evaluate(w, c(0.11, 0.04, 0.05, 0.03, 0.88), 2, 1, 0L, 0.05 + 0.03 + 0.88)
put("fg_coef_garch21", garch21)
put("fg_presample_garch21", r$h0)
put("fg_ll_garch21", r$ll)
put("fg_h_garch21", r$h)

tarch <- c(0.11, 0.48, 0.04, 0.05, 0.06, 0.87)
ratio <- sqrt((tarch[4] + tarch[5]) / tarch[4])
g <- (ratio - 1) / (ratio + 1)
alpha <- tarch[4] / (1 - g)^2
r <- evaluate(w, c(0.11, 0.04, alpha, g, 0.87), 1, 1, 1L, alpha + 0.87)
put("fg_coef_tarch", tarch)
put("fg_presample_tarch", r$h0)
put("fg_ll_tarch", r$ll)
put("fg_h_tarch", r$h)
fit <- garchFit(~ garch(1, 1), data = data$r, trace = FALSE)
coefficients <- fit@fit$coef[c("mu", "omega", "alpha1", "beta1")]
residual <- data$r - coefficients[["mu"]]
stopifnot(abs(sum(dnorm(residual, 0, sqrt(fit@h.t), log = TRUE)) + fit@fit$llh) < 1e-9)
put("fg_fit_coef", coefficients)
put("fg_fit_presample", mean(residual^2))
put("fg_fit_ll", -fit@fit$llh)
put("fg_fit_h", fit@h.t)
close(out)
