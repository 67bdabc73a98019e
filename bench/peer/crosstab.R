# crosstab.R: the peer of crosstab_bench (G.XTAB(TEST) of two series of 20 values each over
# 1,000,000 observations): counts of the 400 cells with margins and Pearson's test, by
# data.table and by base R.
# Run: Rscript crosstab.R (Debian's r-base-core and r-cran-data.table); the median and the
# best processor time of 5 runs (bench/peer/pairs.py runs the pair beside the benchmark).
library(data.table)
n <- 1000000
trend <- 0:(n - 1)
a <- (trend * 7919) %% 20
b <- (floor(trend / 20) * 7) %% 20
dt <- data.table(a = a, b = b)
# The median and the least processor time of 5 runs.
cpu <- function(f) {
    used <- system.time(f())
    used[["user.self"]] + used[["sys.self"]]
}
best <- function(f) {
    times <- sapply(1:5, function(i) cpu(f))
    sprintf("median %.4f s processor time, best %.4f s", median(times), min(times))
}
cat("data.table:", best(function() {
    t <- dt[, .N, keyby = .(a, b)]
    m <- matrix(t$N, nrow = 20, byrow = TRUE)
    chisq.test(m, correct = FALSE)
}), "\n")
cat("base R:", best(function() {
    t <- table(a, b)
    chisq.test(t, correct = FALSE)
    addmargins(t)
}), "\n")
