# The peer of bench/tobit_bench.cpp: survival::survreg of the left-censored normal (Tobit)
# model over the same 1,000,000 observations, timed from the data in memory to the fitted model
# with its summary (coefficients, standard errors, log likelihood). Never run by the tests; run
# it on the machine that ran the benchmark:
#   Rscript bench/peer/tobit.R
# The data are made as the benchmark makes them (the same formulas; a generator of R's own, so
# the numbers differ slightly but not the work): x1 standard normal, x2 uniform on 0..3,
# y = max(0, -0.1 + x1 + 0.5 x2 + 1.2 e) with e standard normal. AER::tobit is the same fit.
library(survival)
set.seed(64)
n <- 1000000
x1 <- rnorm(n)
x2 <- 3 * runif(n)
y <- pmax(0, -0.1 + x1 + 0.5 * x2 + 1.2 * rnorm(n))
data <- data.frame(y = y, x1 = x1, x2 = x2)

times <- numeric(5)
for (i in seq_along(times)) {
    times[i] <- system.time({
        fit <- survreg(Surv(y, y > 0, type = "left") ~ x1 + x2, data = data, dist = "gaussian")
        s <- summary(fit)
        ll <- logLik(fit)
    })[["elapsed"]]
}
cat(sprintf("survreg tobit over %d observations: median %.3f s of %d runs\n", n, median(times),
            length(times)))
print(s$table)
