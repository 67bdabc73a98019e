# tabulation.R: the peer of tabulation_bench (X.FREQ(V=1000) over 1,000,000 observations of 300
# distinct values): counts, percents and their cumulatives by data.table and by base R.
# Run: Rscript tabulation.R (Debian's r-base-core and r-cran-data.table); the median and the
# best processor time of 5 runs (bench/peer/pairs.py runs the pair beside the benchmark).
library(data.table)
n <- 1000000
x <- ((1:n) * 7919) %% 300
dt <- data.table(x = x)
# The shared timing functions, from this script's folder.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "timing.R"))
cat("data.table:", best(function() {
    t <- dt[, .N, keyby = x]
    t[, `:=`(pct = 100 * N / sum(N), cumN = cumsum(N))]
    t[, cumPct := 100 * cumN / sum(N)]
}), "\n")
cat("base R:", best(function() {
    t <- table(x)
    p <- prop.table(t) * 100
    cbind(t, p, cumsum(t), cumsum(p))
}), "\n")
