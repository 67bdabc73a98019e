# system_sur.R: systemfit's SUR and 3SLS on a system of ten equations, each a constant and three
# regressors, over N simulated observations (3SLS: twenty instruments), data of the kind
# bench/system_bench.cpp draws; timed by system.time. R 4.2 with systemfit 1.1-28 (Debian
# r-cran-systemfit). Run: taskset -c N Rscript bench/peer/system_sur.R [N, default 2000]
suppressMessages(library(systemfit))
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) > 0) as.integer(args[1]) else 2000
set.seed(131)
z <- matrix(rnorm(n * 20), n, 20)
d <- as.data.frame(z)
names(d) <- paste0("Z", 1:20)
common <- rnorm(n)
eqs <- list()
for (i in 1:10) {
  error <- 0.7 * common + rnorm(n)
  x1 <- z[, i] + 0.5 * z[, i + 10] + rnorm(n) + 0.5 * error
  x2 <- z[, (i + 2) %% 20 + 1]
  x3 <- z[, (i + 6) %% 20 + 1]
  d[[paste0("X", i, "_1")]] <- x1
  d[[paste0("X", i, "_2")]] <- x2
  d[[paste0("X", i, "_3")]] <- x3
  d[[paste0("Y", i)]] <- 1 + 0.5 * x1 - 0.3 * x2 + 0.2 * x3 + error
  eqs[[i]] <- as.formula(paste0("Y", i, " ~ X", i, "_1 + X", i, "_2 + X", i, "_3"))
}
inst <- as.formula(paste("~", paste0("Z", 1:20, collapse = " + ")))
sur <- system.time(systemfit(eqs, "SUR", data = d, methodResidCov = "noDfCor"))
tsls3 <- system.time(systemfit(eqs, "3SLS", inst = inst, data = d, methodResidCov = "noDfCor"))
cat(sprintf("n = %d: SUR %.2f s, 3SLS %.2f s\n", n, sur[["elapsed"]], tsls3[["elapsed"]]))
