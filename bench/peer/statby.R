# statby.R: the peer of statby_bench (Y.STATBY(V=1000,MED) C over 1,000,000 observations and a
# classifier of 200 values): mean, median, standard deviation and count per value of c and over
# all, by data.table and by base R's tapply.
# Run: Rscript statby.R (Debian's r-base-core and r-cran-data.table); the median and the
# best processor time of 5 runs (bench/peer/pairs.py runs the pair beside the benchmark).
library(data.table)
n <- 1000000
t <- 0:(n - 1)
dt <- data.table(c = (t * 7919) %% 200, y = ((t * 104729) %% 100003) / 7)
# The shared timing functions, from this script's folder.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "timing.R"))
cat("data.table:", best(function() {
    cells <- dt[, .(mean = mean(y), median = median(y), sd = sd(y), n = .N), keyby = c]
    all <- dt[, .(mean = mean(y), median = median(y), sd = sd(y), n = .N)]
    rbind(cells, cbind(c = NA, all))
}), "\n")
cat("base R:", best(function() {
    stats <- sapply(list(mean, median, sd, length), function(f) tapply(dt$y, dt$c, f))
    rbind(stats, c(mean(dt$y), median(dt$y), sd(dt$y), n))
}), "\n")
