# kalman_like.R: R's KalmanLike (compiled) on the local level at Nile's variances over
# 2,000,000 observations, the deterministic sequence of bench/kalman_bench.cpp's localLevelData;
# processor time, median and best of 5. Run with R 4.2.2, pinned to the benchmark's core:
#   taskset -c 5 Rscript bench/peer/kalman_like.R
source(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))),
                 "timing.R"))
count <- 2000000
t <- as.numeric(0:(count - 1))
u1 <- (t * 0.6180339887498949) %% 1 - 0.5
u2 <- (t * 0.4142135623730951) %% 1 - 0.5
level <- 1000 + c(0, cumsum(sqrt(12 * 1469.1) * u1)[-count])
y <- level + sqrt(12 * 15099) * u2
mod <- list(T = matrix(1), Z = 1, h = 15099, V = matrix(1469.1), a = 0, P = matrix(1e6 * 15099),
            Pn = matrix(1e6 * 15099))
cat("KalmanLike, local level, 2,000,000 observations:", best(function() KalmanLike(y, mod, nit = 0L)), "\n")
