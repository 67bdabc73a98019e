# The peer of bench/logit_bench.cpp: R's glm logit over the same 1,000,000 observations, timed
# from the data in memory to the fitted model with its summary (coefficients, standard errors,
# log likelihood); the median processor time of 5 runs. Never run by the tests; run it on the
# machine of the benchmark, pinned to its core (bench/peer/pairs.py runs the pair):
#   Rscript bench/peer/logit.R
# The data are made as the benchmark makes them (the same formulas; a generator of R's own, so
# the numbers differ slightly but not the work): x1 standard normal, x2 uniform on 0..3,
# y = 1 when 0.3 + 0.9 x1 - 0.7 x2 plus a logistic draw is positive.
set.seed(62)
n <- 1000000
x1 <- rnorm(n)
x2 <- 3 * runif(n)
y <- as.numeric(0.3 + 0.9 * x1 - 0.7 * x2 + rlogis(n) > 0)
data <- data.frame(y = y, x1 = x1, x2 = x2)
# With a file name as argument the data are also written there (write.csv), so that the
# program can run the same command on them and its estimates be compared with those printed.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) > 0) write.csv(data, args[1], row.names = FALSE)

times <- numeric(5)
for (i in seq_along(times)) {
    used <- system.time({
        fit <- glm(y ~ x1 + x2, family = binomial(link = "logit"), data = data)
        s <- summary(fit)
        ll <- logLik(fit)
    })
    times[i] <- used[["user.self"]] + used[["sys.self"]]
}
cat(sprintf("glm logit over %d observations: median %.3f s processor time of %d runs\n", n,
            median(times), length(times)))
options(digits = 10)
print(ll)
print(coef(s))
