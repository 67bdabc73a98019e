# klein_stochastic.R: an independent stochastic simulation of Klein's model I with its 2SLS
# estimates (klein_2sls.csv), the reference of the stochastic solve's statistics.
# Made with R 4.2.2 and MASS (Debian packages); rerun from this folder with
# `Rscript klein_stochastic.R`. Writes klein_stochastic.csv: per variable and year 1921-1941
# the deterministic dynamic solution, and over 10,000 simulated paths the mean, the standard
# deviation (divided by n) and the 2.5 % and 97.5 % quantiles of type 5 (Hazen).
#
# The innovation covariance follows the stochastic solve's rule: residuals at actual values over
# the whole workfile range (1920 has no lags: 21 residuals), products summed where both exist,
# not demeaned, each element divided by the larger of the two residual counts, then scaled so
# that the variances are the equations' squared standard errors (the correlations stay).
# Innovations are multivariate normal (MASS::mvrnorm) with that covariance, fresh every period.
library(MASS)
set.seed(20261216)
k <- read.csv("klein.csv")
est <- read.csv("klein_2sls.csv")
b <- function(eq) est$value[est$equation == eq]
a <- b("cn"); bi <- b("inv"); c <- b("wp")
se <- c(a[5], bi[5], c[5])
n <- nrow(k)
lag <- function(v) c(NA, v[-n])
res <- cbind(
  k$cn - (a[1] + a[2] * k$p + a[3] * lag(k$p) + a[4] * k$w),
  k$inv - (bi[1] + bi[2] * k$p + bi[3] * lag(k$p) + bi[4] * lag(k$k)),
  k$wp - (c[1] + c[2] * k$x + c[3] * lag(k$x) + c[4] * k$a))
S <- matrix(0, 3, 3)
cnt <- colSums(!is.na(res))
for (i in 1:3) for (j in 1:3) {
  ok <- !is.na(res[, i]) & !is.na(res[, j])
  S[i, j] <- sum(res[ok, i] * res[ok, j]) / max(cnt[i], cnt[j])
}
sc <- se / sqrt(diag(S))
S <- S * outer(sc, sc)
# Unknowns cn, inv, wp, x, p, w, k; A y = rhs.
A <- matrix(0, 7, 7)
A[1, c(1, 5, 6)] <- c(1, -a[2], -a[4])
A[2, c(2, 5)] <- c(1, -bi[2])
A[3, c(3, 4)] <- c(1, -c[2])
A[4, c(4, 1, 2)] <- c(1, -1, -1)
A[5, c(5, 4, 3)] <- c(1, -1, 1)
A[6, c(6, 3)] <- c(1, -1)
A[7, c(7, 2)] <- c(1, -1)
names <- c("cn", "inv", "wp", "x", "p", "w", "k")
R <- 10000
solvePath <- function(e) {
  # e: 3 x m innovations per period (a list by period); m paths at once.
  m <- ncol(e[[1]])
  prevP <- rep(k$p[1], m); prevK <- rep(k$k[1], m); prevX <- rep(k$x[1], m)
  out <- array(0, c(n - 1, 7, m))
  for (t in 2:n) {
    rhs <- rbind(a[1] + a[3] * prevP + e[[t - 1]][1, ],
                 bi[1] + bi[3] * prevP + bi[4] * prevK + e[[t - 1]][2, ],
                 c[1] + c[3] * prevX + c[4] * k$a[t] + e[[t - 1]][3, ],
                 rep(k$g[t], m), rep(-k$tx[t], m), rep(k$wg[t], m), prevK)
    y <- solve(A, rhs)
    out[t - 1, , ] <- y
    prevP <- y[5, ]; prevK <- y[7, ]; prevX <- y[4, ]
  }
  out
}
det <- solvePath(lapply(2:n, function(t) matrix(0, 3, 1)))
sims <- solvePath(lapply(2:n, function(t) t(mvrnorm(R, rep(0, 3), S))))
rows <- list()
for (v in 1:7) for (t in 1:(n - 1)) {
  x <- sims[t, v, ]
  m <- mean(x)
  rows[[length(rows) + 1]] <- data.frame(
    variable = names[v], year = k$year[t + 1], deterministic = sprintf("%.12g", det[t, v, 1]),
    mean = sprintf("%.12g", m), sd = sprintf("%.12g", sqrt(mean((x - m)^2))),
    lower = sprintf("%.12g", quantile(x, 0.025, type = 5)),
    upper = sprintf("%.12g", quantile(x, 0.975, type = 5)))
}
write.csv(do.call(rbind, rows), "klein_stochastic.csv", row.names = FALSE, quote = FALSE)
