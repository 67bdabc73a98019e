# system_gmm_kernhac.R: sandwich::kernHAC with the quadratic-spectral kernel at bandwidth 7 on a
# moment matrix of 2,000 observations by twelve moments (two equations, six instruments each:
# instruments times AR(1) residuals), the shape bench/system_gmm_bench.cpp sums; not centred,
# no prewhitening, no small-sample adjustment, the meat alone. Timed by system.time over 3 runs.
# R 4.2 with Debian's r-cran-sandwich. Run: taskset -c N Rscript bench/peer/system_gmm_kernhac.R
suppressMessages(library(sandwich))
estfun.matrix <- function(x, ...) x
n <- 2000
set.seed(134)
z <- sapply(1:5, function(i) as.vector(arima.sim(list(ar = 0.5), n)))
u1 <- as.vector(arima.sim(list(ar = 0.6), n))
u2 <- 0.4 * u1 + as.vector(arima.sim(list(ar = 0.6), n))
Z <- cbind(z, 1)
g <- cbind(Z * u1, Z * u2)
times <- sapply(1:3, function(r) system.time(
  kernHAC(g, bw = 7, kernel = "Quadratic Spectral", prewhite = FALSE, adjust = FALSE,
          sandwich = FALSE))[["elapsed"]])
cat(sprintf("kernHAC QS, n = %d, 12 moments: %.3f s (median of 3)\n", n, median(times)))
