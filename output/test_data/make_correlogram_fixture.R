# make_correlogram_fixture.R: writes correlogram_cases.csv, the series and R's correlogram and
# cross-correlogram figures that output/correlogram_test.cpp compares with.
#
# Made with R 4.2.2 (Debian's r-base-core). Rerun from this folder:
#   Rscript make_correlogram_fixture.R
#
# The series (fixed seed): for 60 and 200 observations an AR(1) x(t) = 0.6 x(t-1) + e(t) after 50
# draws of burn-in, a white noise N(10, 2^2) and a linear trend 1, 2, ..., n; NA60 the AR(1) of
# 60 observations with observations 21 and 34 NA; YNA60 the white noise of 60 with observation
# 26 NA, the partner of a cross-correlogram.
#
# Figures, at the program's default lag count for the observations (4 int((n - 20) / 10) + 12,
# at least 12, at most n - 2 and 36; for a pair at least 1):
# - "ac", "pac": acf and pacf; "q", "prob": Box.test (Ljung-Box) at each lag, its p-value on k
#   df; "prob2": Box.test with fitdf = 2 (two ARMA terms) for lags 3 to 6, empty for 1 and 2.
# - "lag", "lead": ccf(x, y) at lags +i (x(t) with y(t - i)) and -i (x(t - i) with y(t)).
# - Missing values (NA60, the pair with YNA60): the program's correlogram takes the mean over
#   the observations present and sums the products of the pairs where both values are present,
#   divided by the whole sum of squares. For a pair it takes the means and the sums of squares
#   over the observations where both are present, but each product x(t) y(t - i) wherever those
#   two values are present. acf's na.pass divides each lag's sum by its own count of pairs plus the lag instead, a
#   different estimator. So for those the deviations from the program's mean are written with
#   0 where a value is missing and given to acf (demean = FALSE) and acf2AR, which then sums
#   exactly the present pairs (for the pair acf's covariances, the sums of products over n,
#   are divided by the square root of the two sums of squares over the common observations
#   over n); Q is the Ljung-Box formula n (n + 2) sum r(j)^2 / (n - j) with n
#   the observations present (Box.test's n with na.pass, whose r would be acf's own).
# Rows (comma separated): "data,NAME,v1,...", then the figures "KIND,NAME,v1,...", NA written NA.
#
# The script also prints, to 4 decimals, acf, pacf and Box.test of the saw-tooth X and ccf of X
# and Y of the layout goldens correlogram_layout.txt and cross_correlogram_layout.txt (the
# values of correlogram_test.cpp's layout case and tests/series/correlogram.cmds): the numbers of
# those two hand-laid tables are these.
set.seed(20261213)
ar1 <- function(n) {
    e <- rnorm(n + 50)
    x <- numeric(n + 50)
    previous <- 0
    for (t in seq_along(e)) x[t] <- previous <- 0.6 * previous + e[t]
    x[51:(n + 50)]
}
series <- list(AR60 = ar1(60), WN60 = rnorm(60, 10, 2), TR60 = as.numeric(1:60),
               AR200 = ar1(200), WN200 = rnorm(200, 10, 2), TR200 = as.numeric(1:200))
series$NA60 <- replace(series$AR60, c(21, 34), NA)
series$YNA60 <- replace(series$WN60, 26, NA)

default_lags <- function(n) min(max(4 * trunc((n - 20) / 10) + 12, 12), n - 2, 36)
rows <- character(0)
row <- function(kind, name, values)
    rows <<- c(rows, paste(c(kind, name, ifelse(is.na(values), "NA", sprintf("%.17g", values))),
                           collapse = ","))
for (name in names(series)) row("data", name, series[[name]])

# The deviations from the mean of the values present (or of those in the sample given), 0 where
# a value is missing.
deviations <- function(x, sample = !is.na(x)) ifelse(is.na(x), 0, x - mean(x[sample]))

for (name in setdiff(names(series), "YNA60")) {
    x <- series[[name]]
    n <- sum(!is.na(x))
    lags <- default_lags(n)
    if (anyNA(x)) {
        r <- acf(deviations(x), lag.max = lags, demean = FALSE, plot = FALSE)$acf[-1]
        pac <- diag(acf2AR(c(1, r)))
        q <- n * (n + 2) * cumsum(r^2 / (n - 1:lags))
        prob <- pchisq(q, 1:lags, lower.tail = FALSE)
        prob2 <- c(NA, NA, pchisq(q[3:6], 1:4, lower.tail = FALSE))
    } else {
        r <- acf(x, lag.max = lags, plot = FALSE)$acf[-1]
        pac <- pacf(x, lag.max = lags, plot = FALSE)$acf[, 1, 1]
        stopifnot(all.equal(pac, diag(acf2AR(c(1, r))), tolerance = 1e-11))
        box <- lapply(1:lags, function(k) Box.test(x, lag = k, type = "Ljung-Box"))
        q <- sapply(box, function(b) b$statistic)
        prob <- sapply(box, function(b) b$p.value)
        prob2 <- c(NA, NA, sapply(3:6, function(k)
            Box.test(x, lag = k, type = "Ljung-Box", fitdf = 2)$p.value))
    }
    row("ac", name, r)
    row("pac", name, pac)
    row("q", name, q)
    row("prob", name, prob)
    row("prob2", name, prob2)
}

pairs <- list(AR60_WN60 = c("AR60", "WN60"), AR60_YNA60 = c("AR60", "YNA60"),
              AR200_WN200 = c("AR200", "WN200"))
for (pair in names(pairs)) {
    x <- series[[pairs[[pair]][1]]]
    y <- series[[pairs[[pair]][2]]]
    common <- !is.na(x) & !is.na(y)
    lags <- min(max(4 * trunc((sum(common) - 20) / 10) + 12, 1), sum(common) - 2, 36)
    if (all(common)) {
        cc <- ccf(x, y, lag.max = lags, plot = FALSE)
        value <- function(k) cc$acf[cc$lag == k]
    } else {
        dx <- deviations(x, common)
        dy <- deviations(y, common)
        a <- acf(cbind(dx, dy), lag.max = lags, type = "covariance", demean = FALSE,
                 plot = FALSE)$acf
        scale <- sqrt(sum(dx[common]^2) * sum(dy[common]^2)) / length(x)
        # a[k + 1, 1, 2] pairs x(t + k) with y(t); a[k + 1, 2, 1] pairs y(t + k) with x(t).
        value <- function(k) (if (k >= 0) a[k + 1, 1, 2] else a[-k + 1, 2, 1]) / scale
    }
    row("lag", pair, sapply(0:lags, value))
    row("lead", pair, sapply(0:lags, function(i) value(-i)))
}
writeLines(rows, "correlogram_cases.csv")

x <- c(1, 2.1, 3.2, 4.3, 1.4, 2.5, 3.6, 4.7, 1.8, 2.9, 4, 5.1, 2.2, 3.3, 4.4, 5.5, 2.6, 3.7, 4.8, 5.9)
y <- c(0, 1.875, 3.75, 0.625, 2.5, -0.625, 1.25, 3.125, 0, 1.875, -1.25, 0.625, 2.5, -0.625,
       1.25, -1.875, 0, 1.875, -1.25, 0.625)
box <- lapply(1:6, function(k) Box.test(x, lag = k, type = "Ljung-Box"))
print(round(data.frame(lag = 1:6, ac = acf(x, 6, plot = FALSE)$acf[-1],
                       pac = pacf(x, 6, plot = FALSE)$acf[, 1, 1],
                       q = sapply(box, function(b) b$statistic),
                       prob = sapply(box, function(b) b$p.value)), 4))
cc <- ccf(x, y, 4, plot = FALSE)
print(round(data.frame(i = 0:4, lag = cc$acf[cc$lag >= 0], lead = rev(cc$acf[cc$lag <= 0])), 4))
