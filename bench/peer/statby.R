# statby.R: the peer of statby_bench (Y.STATBY(V=1000,MED) C over 1,000,000 observations and a
# classifier of 200 values): mean, median, standard deviation and count per value of c and over
# all, by data.table and by base R's tapply.
# Run: Rscript statby.R (Debian's r-base-core and r-cran-data.table); best of 5 runs.
library(data.table)
n <- 1000000
t <- 0:(n - 1)
dt <- data.table(c = (t * 7919) %% 200, y = ((t * 104729) %% 100003) / 7)
best <- function(f) min(sapply(1:5, function(i) system.time(f())[["elapsed"]]))
cat("data.table:", best(function() {
    cells <- dt[, .(mean = mean(y), median = median(y), sd = sd(y), n = .N), keyby = c]
    all <- dt[, .(mean = mean(y), median = median(y), sd = sd(y), n = .N)]
    rbind(cells, cbind(c = NA, all))
}), "s\n")
cat("base R:", best(function() {
    stats <- sapply(list(mean, median, sd, length), function(f) tapply(dt$y, dt$c, f))
    rbind(stats, c(mean(dt$y), median(dt$y), sd(dt$y), n))
}), "s\n")
