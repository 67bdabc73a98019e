# The peer of bench/logl_bench.cpp: R maxLik's BHHH with the analytic per-observation gradient
# of the probit over 100,000 observations and four coefficients, from zeros to convergence;
# the median processor time of 5 runs. Never run by the tests; run it on the machine of the
# benchmark, pinned to its core:
#   taskset -c 5 Rscript bench/peer/logl_probit.R
# The data are made as the benchmark makes them (the same formulas; a generator of R's own):
# x1 and x3 standard normal, x2 uniform on 0..3, y = 1 when 0.2 + 0.5 x1 - 0.4 x2 + 0.3 x3
# plus a standard normal draw is positive.
suppressPackageStartupMessages(library(maxLik))
set.seed(133)
n <- 100000
x1 <- rnorm(n)
x2 <- 3 * runif(n)
x3 <- rnorm(n)
y <- as.numeric(0.2 + 0.5 * x1 - 0.4 * x2 + 0.3 * x3 + rnorm(n) > 0)
X <- cbind(1, x1, x2, x3)
loglik <- function(b) {
    xb <- drop(X %*% b)
    y * pnorm(xb, log.p = TRUE) + (1 - y) * pnorm(-xb, log.p = TRUE)
}
gradient <- function(b) {
    xb <- drop(X %*% b)
    lam <- ifelse(y == 1, dnorm(xb) / pnorm(xb), -dnorm(xb) / pnorm(-xb))
    X * lam
}
times <- numeric(5)
for (i in seq_along(times)) {
    used <- system.time(fit <- maxBHHH(loglik, grad = gradient, start = rep(0, 4),
                                       tol = 1e-8, reltol = 1e-10, iterlim = 500))
    times[i] <- used[["user.self"]] + used[["sys.self"]]
}
cat(sprintf("maxLik BHHH probit over %d observations: median %.3f s processor time of %d runs\n",
            n, median(times), length(times)))
options(digits = 10)
print(coef(fit))
print(fit$maximum)
print(fit$iterations)
