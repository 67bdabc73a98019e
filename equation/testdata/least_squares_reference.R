# least_squares_reference.R: the reference numbers of the linear least-squares and two-stage
# least-squares tests (equation/least_squares_kernel_test.cpp, linear_estimation_test.cpp,
# estimation_output_table_test.cpp) and of the estimation output tables.
#
# Made with R 4.2.2, sandwich 3.0-2, lmtest 0.9-40 and AER 1.2-10 (Debian's r-base-core,
# r-cran-sandwich, r-cran-lmtest, r-cran-aer). Rerun from this folder:
#   Rscript least_squares_reference.R
#
# Reads least_squares_data.csv (drawn by linear_fixtures.py) and the NIST StRD file
# numeric/testdata/nist/linear/Longley.dat, and writes
# - least_squares_reference.txt: the data (data_y ... data_w) and for each case its coefficients,
#   standard errors and statistics ("CASE.stats.NAME"; "CASE.unweighted.NAME" for the weighted
#   estimators' unweighted pass), one name and its numbers per line;
# - output_table_reference.txt: for the cases shown in the output tables, and LS and TSLS over
#   the Longley data, the t-statistics and their two-sided probabilities (summary.lm's and
#   coeftest's), the coefficients, standard errors and statistics at full precision. The golden
#   tables output_*.txt and tests/equation/estimation_output_longley.out were laid out by hand
#   from these numbers.
#
# The peers: lm and summary.lm (coefficients, ordinary standard errors, SSR, sigma, F and its
# probability, log likelihood), sandwich::vcovHC with type "HC1" (White's covariance with the
# n / (n - k) correction) and sandwich::NeweyWest with the Bartlett kernel, no prewhitening and
# the n / (n - k) correction at the lag floor(4 (n / 100)^(2/9)) (2 for n = 20), AER::ivreg
# (two-stage least squares, weighted too; vcovHC for its White covariance), lmtest::dwtest's
# statistic for the Durbin-Watson statistic. The weights w of the program scale each row, so that
# it minimises sum (w e)^2: lm's weights are w^2.
#
# Where the program's statistic is its own definition and no package prints it, it is computed
# here from lm's results by that definition (a difference of definition, not of numbers):
# - R-squared is centred always: 1 - SSR / sum (y - mean y)^2, also without a constant (where
#   summary.lm gives the uncentred one), and the adjusted one 1 - (SSR / (n - k)) / var(y).
# - A weighted estimation reports the mean, S.D., R-squared and adjusted R-squared of w y and the
#   Durbin-Watson statistic of w e; its F (as summary.lm's of the weighted lm) uses the weighted
#   total sum of squares sum w^2 (y - yw)^2 about the weighted mean; its unweighted pass reports
#   the statistics of y and the unweighted residuals y - Xb.
# - The log likelihood is -n/2 (1 + log 2 pi + log (SSR / n)) with the (weighted) SSR (lm's
#   logLik adds sum log w for weights); Akaike -2 logL / n + 2 k / n and Schwarz
#   -2 logL / n + k log(n) / n count the k coefficients only (AIC(lm) counts sigma too).
# - Two-stage least squares: the F-statistic is (TSS - SSR2) / (k - 1) over SSR / (n - k), SSR2
#   the sum of squares of y about the second-stage fit (the fitted regressors times b) and SSR
#   that of the structural residuals y - Xb; no log likelihood.
# - A sample with a gap (the 9th of 21 positions left out, "ls_gap_neweywest"): Newey-West
#   pairs only observations l positions apart, and the Durbin-Watson statistic sums the pairs of
#   consecutive positions and is scaled by n / (pairs + 1); both computed here by hand, the
#   Newey-West one checked against sandwich::NeweyWest on the sample without a gap.
suppressPackageStartupMessages({
    library(sandwich)
    library(lmtest)
    library(AER)
})

data <- read.csv("least_squares_data.csv", colClasses = "character")
text <- data
for (name in names(data)) data[[name]] <- as.numeric(data[[name]])
# The values read back to the digits written (R's reading of 17 digits is exact here).
for (name in names(data)) stopifnot(identical(sprintf("%.17g", data[[name]]), text[[name]]))
n <- nrow(data)
w <- data$w

out <- "# least_squares_reference.txt: written by least_squares_reference.R; do not edit."
put <- function(name, values) out <<- c(out, paste(name, paste(sprintf("%.17g", values), collapse = " ")))
for (name in c("y", "x1", "x2", "z1", "z2", "w")) put(paste0("data_", name), data[[name]])

durbin_watson <- function(e, positions = seq_along(e)) {
    pairs <- which(diff(positions) == 1)
    length(e) * sum((e[pairs + 1] - e[pairs])^2) / ((length(pairs) + 1) * sum(e^2))
}
# Newey-West with the Bartlett weights 1 - l / (lag + 1), pairing observations l positions
# apart, times n / (n - k): bread %*% meat %*% bread.
newey_west <- function(X, u, positions, lag, xtx_inverse) {
    scores <- X * u
    meat <- crossprod(scores)
    for (l in seq_len(lag)) {
        pairs <- outer(positions, positions, "-") == l
        at <- which(pairs, arr.ind = TRUE)
        cross <- crossprod(scores[at[, 1], , drop = FALSE], scores[at[, 2], , drop = FALSE])
        meat <- meat + (1 - l / (lag + 1)) * (cross + t(cross))
    }
    nrow(X) / (nrow(X) - ncol(X)) * xtx_inverse %*% meat %*% xtx_inverse
}
loglik <- function(ssr, n) -n / 2 * (1 + log(2 * pi) + log(ssr / n))

# Statistics of one pass: dep the dependent variable as reported (w y for a weighted pass), e
# the residuals as reported, k coefficients.
pass <- function(dep, e, k, positions = seq_along(e)) {
    ssr <- sum(e^2)
    d <- length(e) - k
    list(ssr = ssr, se_regression = sqrt(ssr / d), mean = mean(dep), sd = sd(dep),
         r2 = 1 - ssr / sum((dep - mean(dep))^2), adjusted_r2 = 1 - (ssr / d) / var(dep),
         dw = durbin_watson(e, positions), n = length(e))
}
with_likelihood <- function(stats, k) {
    n <- stats$n
    logl <- loglik(stats$ssr, n)
    c(stats, list(logl = logl, aic = -2 * logl / n + 2 * k / n, sc = -2 * logl / n + k * log(n) / n))
}
with_f <- function(stats, fstatistic) {
    c(stats, list(f = unname(fstatistic["value"]),
                  f_probability = pf(fstatistic["value"], fstatistic["numdf"], fstatistic["dendf"],
                                     lower.tail = FALSE)))
}
order <- c("ssr", "se_regression", "mean", "sd", "r2", "adjusted_r2", "dw", "f", "f_probability",
           "logl", "aic", "sc")
cases <- list()
record <- function(case, b, vcov, stats, unweighted = NULL) {
    cases[[case]] <<- list(b = unname(b), se = unname(sqrt(diag(vcov))), stats = stats,
                           unweighted = unweighted)
    put(paste0(case, ".coefficients"), b)
    put(paste0(case, ".se"), sqrt(diag(vcov)))
    for (part in c("stats", "unweighted")) {
        values <- if (part == "stats") stats else unweighted
        for (key in intersect(order, names(values))) put(paste(case, part, key, sep = "."), values[[key]])
    }
}

# Least squares with C.
ls <- lm(y ~ x1 + x2, data = data)
k <- 3
stats <- with_f(with_likelihood(pass(data$y, residuals(ls), k), k), summary(ls)$fstatistic)
stopifnot(all.equal(stats$logl, as.numeric(logLik(ls)), tolerance = 1e-14),
          all.equal(stats$r2, summary(ls)$r.squared, tolerance = 1e-14),
          all.equal(stats$adjusted_r2, summary(ls)$adj.r.squared, tolerance = 1e-14),
          all.equal(stats$dw, unname(dwtest(ls)$statistic), tolerance = 1e-14),
          all.equal(stats$se_regression, summary(ls)$sigma, tolerance = 1e-14))
record("ls", coef(ls), vcov(ls), stats)
record("ls_white", coef(ls), vcovHC(ls, type = "HC1"), stats)
lag <- floor(4 * (n / 100)^(2 / 9))
nw <- NeweyWest(ls, lag = lag, prewhite = FALSE, adjust = TRUE)
X <- model.matrix(ls)
stopifnot(all.equal(nw, newey_west(X, residuals(ls), 1:n, lag, solve(crossprod(X))),
                    tolerance = 1e-13, check.attributes = FALSE))
record("ls_neweywest", coef(ls), nw, stats)
# The same 20 observations at positions 0 .. 7 and 9 .. 20.
gap <- c(0:7, 9:20)
gapstats <- stats
gapstats$dw <- durbin_watson(residuals(ls), gap)
record("ls_gap_neweywest", coef(ls), newey_west(X, residuals(ls), gap, lag, solve(crossprod(X))),
       gapstats)

# Without C: no F.
noc <- lm(y ~ 0 + x1 + x2, data = data)
record("ls_noc", coef(noc), vcov(noc), with_likelihood(pass(data$y, residuals(noc), 2), 2))

# Weighted least squares.
wls <- lm(y ~ x1 + x2, data = data, weights = w^2)
e <- data$y - drop(X %*% coef(wls))
weighted <- with_f(with_likelihood(pass(w * data$y, w * e, k), k), summary(wls)$fstatistic)
unweighted <- pass(data$y, e, k)
record("wls", coef(wls), vcov(wls), weighted, unweighted)
record("wls_white", coef(wls), vcovHC(wls, type = "HC1"), weighted, unweighted)

# Two-stage least squares, instruments Z1 Z2 X2 and C.
tsls_stats <- function(fit, weights) {
    e <- data$y - drop(X %*% coef(fit))
    first <- lm(cbind(x1, x2) ~ z1 + z2 + x2, data = data, weights = weights)
    xhat <- cbind(1, fitted(first))
    ssr2 <- sum(weights * (data$y - drop(xhat %*% coef(fit)))^2)
    wmean <- sum(weights * data$y) / sum(weights)
    tss <- sum(weights * (data$y - wmean)^2)
    stats <- pass(sqrt(weights) * data$y, sqrt(weights) * e, k)
    f <- (tss - ssr2) / (k - 1) / (stats$ssr / (n - k))
    c(stats, list(f = f, f_probability = pf(f, k - 1, n - k, lower.tail = FALSE)))
}
tsls <- ivreg(y ~ x1 + x2 | z1 + z2 + x2, data = data)
stopifnot(all.equal(sum(residuals(tsls)^2), tsls_stats(tsls, rep(1, n))$ssr, tolerance = 1e-14))
record("tsls", coef(tsls), vcov(tsls), tsls_stats(tsls, rep(1, n)))
record("tsls_white", coef(tsls), vcovHC(tsls, type = "HC1"), tsls_stats(tsls, rep(1, n)))
wtsls <- ivreg(y ~ x1 + x2 | z1 + z2 + x2, data = data, weights = w^2)
record("wtsls", coef(wtsls), vcov(wtsls), tsls_stats(wtsls, w^2),
       pass(data$y, data$y - drop(X %*% coef(wtsls)), k))
writeLines(out, "least_squares_reference.txt")

# The output tables: t and its probability, and the Longley cases.
lines <- readLines(file.path("..", "..", "numeric", "testdata", "nist", "linear", "Longley.dat"))
longley <- read.table(text = lines[61:76], col.names = c("y", paste0("x", 1:6)))
lls <- lm(y ~ ., data = longley)
lk <- 7
lstats <- with_f(with_likelihood(pass(longley$y, residuals(lls), lk), lk), summary(lls)$fstatistic)
stopifnot(all.equal(lstats$logl, as.numeric(logLik(lls)), tolerance = 1e-13))
record("longley_ls", coef(lls), vcov(lls), lstats)
ltsls <- ivreg(y ~ x1 | x2 + x3, data = longley)
lX <- cbind(1, longley$x1)
lxhat <- cbind(1, fitted(lm(x1 ~ x2 + x3, data = longley)))
lstats <- pass(longley$y, residuals(ltsls), 2)
lf <- (sum((longley$y - mean(longley$y))^2) - sum((longley$y - drop(lxhat %*% coef(ltsls)))^2)) /
    (lstats$ssr / 14)
record("longley_tsls", coef(ltsls), vcov(ltsls),
       c(lstats, list(f = lf, f_probability = pf(lf, 1, 14, lower.tail = FALSE))))

out <- "# output_table_reference.txt: written by least_squares_reference.R; do not edit."
shown <- list(ls = ls, ls_white = ls, ls_neweywest = ls, ls_noc = noc, wls = wls, tsls = tsls,
              longley_ls = lls, longley_tsls = ltsls)
for (case in names(shown)) {
    fit <- shown[[case]]
    r <- cases[[case]]
    tests <- coeftest(fit, vcov. = diag(r$se^2, length(r$se)), df = df.residual(fit))
    put(paste0(case, ".t"), tests[, "t value"])
    put(paste0(case, ".p"), tests[, "Pr(>|t|)"])
    put(paste0(case, ".coefficients"), r$b)
    put(paste0(case, ".se"), r$se)
    for (part in c("stats", "unweighted")) {
        values <- r[[part]]
        for (key in intersect(order, names(values))) put(paste(case, part, key, sep = "."), values[[key]])
    }
}
writeLines(out, "output_table_reference.txt")
