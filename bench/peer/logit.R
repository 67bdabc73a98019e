# The peer of bench/logit_bench.cpp: R's glm logit over the same 1,000,000 observations, timed
# from the data in memory to the fitted model with its summary (coefficients, standard errors,
# log likelihood). Never run by the tests; run it on the machine that ran the benchmark:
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

times <- numeric(5)
for (i in seq_along(times)) {
    times[i] <- system.time({
        fit <- glm(y ~ x1 + x2, family = binomial(link = "logit"), data = data)
        s <- summary(fit)
        ll <- logLik(fit)
    })[["elapsed"]]
}
cat(sprintf("glm logit over %d observations: median %.3f s of %d runs\n", n, median(times),
            length(times)))
print(coef(s))
