# make_series_statistics_fixture.R: writes the fixtures of the series statistics tests from
# random series, with R's figures:
# - series_quantile_cases.csv: quantile(x, p, type = t) of a series of 24 observations over a
#   sample with gaps, read at a lag, for the program's quantile methods 0..4 (R's types 5, 4,
#   6, 9 and 8; Hyndman and Fan, The American Statistician 50, 1996). Where the position
#   h = n p + m(p) lies outside 1 .. n R gives an extreme value but the program gives NA: those
#   rows expect NA. h is compared in integers: with p = k / 1000, 1000 h = k n (type 4),
#   k n + 500 (5), k (n + 1) (6); 3000 h = 3 k n + k + 1000 (8); 8000 h = 8 k n + 2 k + 3000 (9).
# - group_covariance_cases.csv: cov(cbind(a, b, c), use = "complete.obs") * (n - 1) / n, the
#   divisor-n covariance of three lagged series with scattered NA values over a sample with
#   gaps, over the n rows where no member is NA.
# Every case reads, for each included observation i, the value at i + lag; observations whose
# i + lag lies outside 0 .. 23 are not read, and NA values are skipped.
# Quantile row: case, method, p, lag, include flags (24 characters of 0 and 1), expected ("NA"
# or the value), then the 24 values ("NA" for NA).
# Covariance row: case, include flags, the three lags, the expected lower triangle by columns
# ((0,0), (1,0), (2,0), (1,1), (2,1), (2,2)), then the 24 values of each of the three series.
# Made with R 4.2.2 (Debian r-base-core).
# Run from this folder: Rscript make_series_statistics_fixture.R
set.seed(18)
OBS <- 24
TYPE <- c(5, 4, 6, 9, 8)
position_inside <- function(type, k, n) {
    scaled <- switch(as.character(type),
                     "4" = c(k * n, 1000), "5" = c(k * n + 500, 1000), "6" = c(k * (n + 1), 1000),
                     "8" = c(3 * k * n + k + 1000, 3000), "9" = c(8 * k * n + 2 * k + 3000, 8000))
    scaled[1] >= scaled[2] && scaled[1] <= n * scaled[2]
}
random_series <- function(na_share) {
    v <- sample(-400:400, OBS, replace = TRUE) / 16
    v[runif(OBS) < na_share] <- NA
    v
}
random_flags <- function() as.integer(runif(OBS) < 0.75)
shown <- function(v) ifelse(is.na(v), "NA", as.character(v))
# x(i + lag) at the included i, NA where i + lag is outside the series.
lagged <- function(values, lag) {
    i <- 1:OBS + lag
    ifelse(i >= 1 & i <= OBS, values[pmin(pmax(i, 1), OBS)], NA)
}

lines <- character()
for (case in 0:39) {
    values <- random_series(0.15)
    flags <- random_flags()
    lag <- sample(-3:3, 1)
    taken <- lagged(values, lag)[flags == 1]
    taken <- taken[!is.na(taken)]
    if (length(taken) == 0) next
    n <- length(taken)
    for (method in 0:4)
        for (draw in 1:4) {
            # Mostly inside the data, some near either end.
            tail <- runif(1)
            k <- if (tail < 0.15) sample(1:60, 1) else if (tail < 0.3) sample(940:999, 1)
                 else sample(1:999, 1)
            type <- TYPE[method + 1]
            expected <- if (position_inside(type, k, n))
                sprintf("%.17g", quantile(taken, k / 1000, type = type, names = FALSE)) else "NA"
            lines <- c(lines, paste(c(case, method, k / 1000, lag, paste(flags, collapse = ""),
                                      expected, shown(values)), collapse = ","))
        }
}
writeLines(lines, "series_quantile_cases.csv")

lines <- character()
for (case in 0:29) {
    members <- lapply(1:3, function(m) random_series(0.12))
    flags <- random_flags()
    lags <- sample(-2:2, 3, replace = TRUE)
    columns <- sapply(1:3, function(m) lagged(members[[m]], lags[m]))[flags == 1, , drop = FALSE]
    complete <- complete.cases(columns)
    n <- sum(complete)
    if (n < 2) next
    s <- cov(columns, use = "complete.obs") * (n - 1) / n
    triangle <- s[lower.tri(s, diag = TRUE)] # by columns: (1,1), (2,1), (3,1), (2,2), (3,2), (3,3)
    lines <- c(lines, paste(c(case, paste(flags, collapse = ""), lags, sprintf("%.17g", triangle),
                              unlist(lapply(members, shown))), collapse = ","))
}
writeLines(lines, "group_covariance_cases.csv")
