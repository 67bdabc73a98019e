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
# The shared timing functions, from this script's folder.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "timing.R"))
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
