# ss_ml_arma.R: R's arima(method = "ML") of an ARMA(1,1) without mean over the 10,000
# observations of bench/ss_ml_bench.cpp (Box-Muller on a Park-Miller sequence, seed 11);
# processor time, median and best of 5. Run with R 4.2.2, pinned to the benchmark's core:
#   taskset -c 5 Rscript bench/peer/ss_ml_arma.R
source(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))),
                 "timing.R"))
count <- 10000
state <- 11
u <- numeric(2 * count)
for (i in seq_along(u)) {
    state <- (16807 * state) %% 2147483647
    u[i] <- state / 2147483647
}
e <- sqrt(-2 * log(u[c(TRUE, FALSE)])) * cos(2 * pi * u[c(FALSE, TRUE)])
y <- as.numeric(stats::filter(e + 0.3 * c(0, e[-count]), 0.6, method = "recursive"))
fit <- arima(y, order = c(1, 0, 1), include.mean = FALSE, method = "ML")
print(c(fit$coef, sigma2 = fit$sigma2, loglik = fit$loglik))
cat("arima ML, ARMA(1,1), 10,000 observations:",
    best(function() arima(y, order = c(1, 0, 1), include.mean = FALSE, method = "ML")), "\n")
