# The peers of bench/garch_bench.cpp: R's tseries::garch and fGarch::garchFit, GARCH(1,1) with
# a constant mean (garchFit) or on the demeaned returns (tseries, which has no mean term), over
# the 10,000 returns of equation/testdata/garch_bench.csv, timed from the data in memory to the
# estimates with their standard errors and log likelihood; the median processor time of 5 runs.
# Never run by the tests; run it on the machine of the benchmark, pinned to its core, from the
# source tree's top (bench/peer/pairs.py runs the pair):
#   Rscript bench/peer/garch.R
library(tseries)
library(fGarch)
r <- read.csv("equation/testdata/garch_bench.csv")$r

time_of <- function(f) {
    times <- numeric(5)
    for (i in seq_along(times))
    {
        used <- system.time(f())
        times[i] <- used[["user.self"]] + used[["sys.self"]]
    }
    median(times)
}
t_tseries <- time_of(function() {
    fit <- tseries::garch(r - mean(r), order = c(1, 1), trace = FALSE)
    s <- summary(fit)
})
t_fgarch <- time_of(function() {
    fit <- fGarch::garchFit(~ garch(1, 1), data = r, trace = FALSE)
    s <- fit@fit$matcoef
})
cat(sprintf("tseries::garch  %d observations: median %.3f s processor time of 5 runs\n",
            length(r), t_tseries))
cat(sprintf("fGarch::garchFit %d observations: median %.3f s processor time of 5 runs\n",
            length(r), t_fgarch))
print(fGarch::garchFit(~ garch(1, 1), data = r, trace = FALSE)@fit$matcoef)
