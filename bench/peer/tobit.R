# The peer of bench/tobit_bench.cpp: survival::survreg of the left-censored normal (Tobit)
# model over the same 1,000,000 observations, timed from the data in memory to the fitted model
# with its summary (coefficients, standard errors, log likelihood); the median processor time of
# 5 runs. Never run by the tests; run it on the machine of the benchmark, pinned to its core
# (bench/peer/pairs.py runs the pair):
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
# With a file name as argument the data are also written there (write.csv), so that the
# program can run the same command on them and its estimates be compared with those printed.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) > 0) write.csv(data, args[1], row.names = FALSE)

times <- numeric(5)
for (i in seq_along(times)) {
    used <- system.time({
        fit <- survreg(Surv(y, y > 0, type = "left") ~ x1 + x2, data = data, dist = "gaussian")
        s <- summary(fit)
        ll <- logLik(fit)
    })
    times[i] <- used[["user.self"]] + used[["sys.self"]]
}
cat(sprintf("survreg tobit over %d observations: median %.3f s processor time of %d runs\n", n,
            median(times), length(times)))
options(digits = 10)
print(s$table)
print(ll)
