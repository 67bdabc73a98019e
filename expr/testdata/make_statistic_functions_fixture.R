# make_statistic_functions_fixture.R: writes statistic_function_cases.csv, R's figures for the
# formula statistics @COV, @COR, @CROSS, @MEDIAN and @QUANTILE over random series.
#
# Each case is two series x and y of 24 observations with scattered NA values, a sample of
# included observations (written as 24 include flags), and lags of x and y. For each included
# observation i the functions read x(i + lag x) and y(i + lag y); observations whose i + lag
# lies outside 0 .. 23 are not read, and NA values are left out (pairwise for the two-series
# functions, R's use = "complete.obs").
# - @COV: cov(x, y) * (n - 1) / n over the n complete pairs (divisor n);
# - @COR: cor(x, y) over the complete pairs (when neither is constant);
# - @CROSS: sum(x * y) over the complete pairs;
# - @MEDIAN: median(x) of the values read;
# - @QUANTILE(x, p, m): quantile(x, p, type = t), the program's methods m = 1 .. 5 being R's
#   types 5, 4, 6, 9 and 8 (Hyndman and Fan, The American Statistician 50, 1996); where the
#   position h = n p + m(p) lies outside 1 .. n the program gives NA (R an end value). h is
#   compared in integers: with p = k / 1000, 1000 h = k n (type 4), k n + 500 (5), k (n + 1)
#   (6); 3000 h = 3 k n + k + 1000 (8); 8000 h = 8 k n + 2 k + 3000 (9).
# Row: case, function, lag x, lag y, method (0 when none), p, include flags (24 characters of 0
# and 1), expected ("NA" or the value), then the 24 values of x and the 24 of y ("NA" for NA).
# Made with R 4.2.2 (Debian r-base-core).
# Run from this folder: Rscript make_statistic_functions_fixture.R
set.seed(21)
OBS <- 24
TYPE <- c(5, 4, 6, 9, 8)
position_inside <- function(type, k, n) {
    scaled <- switch(as.character(type),
                     "4" = c(k * n, 1000), "5" = c(k * n + 500, 1000), "6" = c(k * (n + 1), 1000),
                     "8" = c(3 * k * n + k + 1000, 3000), "9" = c(8 * k * n + 2 * k + 3000, 8000))
    scaled[1] >= scaled[2] && scaled[1] <= n * scaled[2]
}
random_series <- function() {
    v <- sample(-400:400, OBS, replace = TRUE) / 16
    v[runif(OBS) < 0.15] <- NA
    v
}
shown <- function(v) ifelse(is.na(v), "NA", as.character(v))
lagged <- function(values, lag) {
    i <- 1:OBS + lag
    ifelse(i >= 1 & i <= OBS, values[pmin(pmax(i, 1), OBS)], NA)
}
lines <- character()
for (case in 0:11) {
    x <- random_series()
    y <- random_series()
    flags <- as.integer(runif(OBS) < 0.75)
    lx <- sample(-2:2, 1)
    ly <- sample(-2:2, 1)
    tail <- c(shown(x), shown(y))
    flag_text <- paste(flags, collapse = "")
    put <- function(fn, method, p, expected)
        lines <<- c(lines, paste(c(case, fn, lx, if (fn %in% c("COV", "COR", "CROSS")) ly else 0,
                                   method, p, flag_text, expected, tail), collapse = ","))
    a <- lagged(x, lx)[flags == 1]
    b <- lagged(y, ly)[flags == 1]
    n <- sum(complete.cases(a, b))
    if (n >= 3) {
        put("COV", 0, 0, sprintf("%.17g", cov(a, b, use = "complete.obs") * (n - 1) / n))
        both <- complete.cases(a, b)
        if (var(a[both]) > 0 && var(b[both]) > 0)
            put("COR", 0, 0, sprintf("%.17g", cor(a, b, use = "complete.obs")))
        put("CROSS", 0, 0, sprintf("%.17g", sum(a[both] * b[both])))
    }
    taken <- a[!is.na(a)]
    if (length(taken) > 0) {
        put("MEDIAN", 0, 0, sprintf("%.17g", median(taken)))
        for (method in 1:5)
            for (draw in 1:3) {
                k <- sample(1:999, 1)
                type <- TYPE[method]
                expected <- if (position_inside(type, k, length(taken)))
                    sprintf("%.17g", quantile(taken, k / 1000, type = type, names = FALSE))
                    else "NA"
                put("QUANTILE", method, k / 1000, expected)
            }
    }
}
writeLines(lines, "statistic_function_cases.csv")
