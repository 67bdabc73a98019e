# make_quantile_fixture.R: writes quantile_cases.csv, sample quantiles of random data sets for the
# quantile tests, by R's quantile(x, p, type = t) (Hyndman and Fan, "Sample quantiles in
# statistical packages", The American Statistician 50, 1996). The program's methods 0..4 are
# R's types 5, 4, 6, 9 and 8.
# Only cases whose position h = n p + m(p) lies inside 1 .. n are written (the program gives NA
# outside, where R clamps to the extreme values); h is compared in integers: with p = k / 1000,
# 1000 h = k n (type 4), k n + 500 (5), k (n + 1) (6); 3000 h = 3 k n + k + 1000 (8);
# 8000 h = 8 k n + 2 k + 3000 (9).
# Each row: case number, method, p, expected quantile, then the values (some "NA", which the
# quantile skips).
# Made with R 4.2.2 (Debian r-base-core).
# Run from this folder: Rscript make_quantile_fixture.R
set.seed(17)
TYPE <- c(5, 4, 6, 9, 8)
inside <- function(type, k, n) {
    scaled <- switch(as.character(type),
                     "4" = c(k * n, 1000), "5" = c(k * n + 500, 1000), "6" = c(k * (n + 1), 1000),
                     "8" = c(3 * k * n + k + 1000, 3000), "9" = c(8 * k * n + 2 * k + 3000, 8000))
    scaled[1] >= scaled[2] && scaled[1] <= n * scaled[2]
}
lines <- character()
for (case in 0:39) {
    n <- sample(1:25, 1)
    values <- sample(-500:500, n, replace = TRUE) / 8
    shown <- as.character(values)
    for (gap in seq_len(sample(0:3, 1))) {
        at <- sample(0:length(shown), 1)
        shown <- append(shown, "NA", after = at)
    }
    for (method in 0:4)
        for (draw in 1:4) {
            k <- sample(1:999, 1)
            if (!inside(TYPE[method + 1], k, n)) next
            q <- quantile(values, k / 1000, type = TYPE[method + 1], names = FALSE)
            lines <- c(lines, paste(c(case, method, k / 1000, sprintf("%.17g", q), shown),
                                    collapse = ","))
        }
}
writeLines(lines, "quantile_cases.csv")
