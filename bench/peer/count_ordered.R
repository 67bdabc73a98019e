# The peer of bench/count_ordered_bench.cpp: R's glm Poisson regression and MASS::polr ordered
# probit over the same 1,000,000 observations, timed from the data in memory to the fitted
# model with its summary (coefficients, standard errors, log likelihood); the median processor
# time of 5 runs. Never run by the tests; run it on the machine of the benchmark, pinned to its
# core (bench/peer/pairs.py runs the pair):
#   Rscript bench/peer/count_ordered.R
# The data are made as the benchmark makes them (the same formulas; a generator of R's own, so
# the numbers differ slightly but not the work): x1 standard normal, x2 uniform on 0..3, y in
# 0, 1, 2 from 0.8 x1 - 0.5 x2 plus a logistic draw cut at -1.3 and -0.2, yc Poisson with mean
# exp(0.4 + 0.3 x1 - 0.25 x2).
suppressPackageStartupMessages(library(MASS))
set.seed(63)
n <- 1000000
x1 <- rnorm(n)
x2 <- 3 * runif(n)
latent <- 0.8 * x1 - 0.5 * x2 + rlogis(n)
y <- factor(ifelse(latent < -1.3, 0, ifelse(latent < -0.2, 1, 2)))
yc <- rpois(n, exp(0.4 + 0.3 * x1 - 0.25 * x2))
data <- data.frame(y = y, yc = yc, x1 = x1, x2 = x2)
# With a file name as argument the data are also written there (write.csv), so that the
# program can run the same command on them and its estimates be compared with those printed.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) > 0)
    write.csv(data.frame(y = as.numeric(as.character(y)), yc = yc, x1 = x1, x2 = x2),
              args[1], row.names = FALSE)

time_median <- function(expr_fn) {
    times <- numeric(5)
    for (i in seq_along(times)) {
        used <- system.time(expr_fn())
        times[i] <- used[["user.self"]] + used[["sys.self"]]
    }
    median(times)
}
poisson <- time_median(function() {
    fit <- glm(yc ~ x1 + x2, family = poisson, data = data)
    s <- summary(fit)
    ll <- logLik(fit)
})
ordered <- time_median(function() {
    fit <- polr(y ~ x1 + x2, data = data, method = "probit", Hess = TRUE)
    s <- summary(fit)
    ll <- logLik(fit)
})
cat(sprintf("glm poisson over %d observations: median %.3f s processor time of 5 runs\n", n,
            poisson))
cat(sprintf("polr probit over %d observations: median %.3f s processor time of 5 runs\n", n,
            ordered))
options(digits = 10)
fit <- glm(yc ~ x1 + x2, family = stats::poisson, data = data)
print(coef(summary(fit)))
print(logLik(fit))
fit <- polr(y ~ x1 + x2, data = data, method = "probit", Hess = TRUE)
print(coef(summary(fit)))
print(logLik(fit))
