# pool_panel.R: plm's within estimator with fixef, and its Swamy-Arora random effects, on 1,000
# cross sections x 1,000 periods of y on x1 and x2 (the data of bench/pool_bench.cpp's kind,
# drawn by R), timed by system.time; R 4 with plm 2.6 (Debian r-cran-plm).
# Run: taskset -c N Rscript bench/peer/pool_panel.R
suppressMessages(library(plm))
set.seed(132)
n <- 1000; tt <- 1000
effect <- rep(rnorm(n), each = tt)
x1 <- rnorm(n * tt) + effect; x2 <- rnorm(n * tt)
d <- data.frame(id = rep(1:n, each = tt), t = rep(1:tt, n), x1 = x1, x2 = x2,
                y = effect + 0.5 * x1 - 0.25 * x2 + rnorm(n * tt))
p <- pdata.frame(d, index = c("id", "t"))
within <- system.time({ m <- plm(y ~ x1 + x2, data = p, model = "within"); f <- fixef(m) })
random <- system.time(r <- plm(y ~ x1 + x2, data = p, model = "random", random.method = "swar"))
cat(sprintf("within with fixef: %.2f s\nrandom effects: %.2f s\n", within[["elapsed"]],
            random[["elapsed"]]))
