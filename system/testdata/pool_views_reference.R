# pool_views_reference.R: reference figures of the pool's descriptive statistics and residual
# matrices on the Grunfeld data (plm's Grunfeld, firms F1 ... F10, 1935-1954), made with R 4 and
# plm 2.6 (Debian r-cran-plm).
# Rerun from this folder: Rscript pool_views_reference.R
# Writes pool_views_reference.csv (name, value with 15 significant digits). Skewness and
# kurtosis use the population moments (divisor n), the standard deviation the divisor n - 1,
# Jarque-Bera n/6 (S^2 + (K - 3)^2 / 4) with its upper chi-square(2) probability.
suppressMessages(library(plm))
data("Grunfeld", package = "plm")
g <- Grunfeld
out <- list()
put <- function(name, value) out[[name]] <<- value
describe <- function(prefix, x) {
  n <- length(x)
  m <- mean(x)
  d <- x - m
  s2 <- mean(d^2)
  skew <- mean(d^3) / s2^1.5
  kurt <- mean(d^4) / s2^2
  jb <- n / 6 * (skew^2 + (kurt - 3)^2 / 4)
  put(paste0(prefix, "_mean"), m)
  put(paste0(prefix, "_sum"), sum(x))
  put(paste0(prefix, "_median"), median(x))
  put(paste0(prefix, "_max"), max(x))
  put(paste0(prefix, "_min"), min(x))
  put(paste0(prefix, "_ssd"), sum(d^2))
  put(paste0(prefix, "_sd"), sd(x))
  put(paste0(prefix, "_skew"), skew)
  put(paste0(prefix, "_kurt"), kurt)
  put(paste0(prefix, "_jb"), jb)
  put(paste0(prefix, "_jbprob"), pchisq(jb, 2, lower.tail = FALSE))
  put(paste0(prefix, "_obs"), n)
}
# The stacked values of INV? (all 200), and with each firm's mean removed.
describe("stacked_inv", g$inv)
describe("demeaned_inv", g$inv - ave(g$inv, g$firm))
# The same without firm 3 and with firm 5 before 1945 only (the fixture's holes of the test).
h <- g[g$firm != 3 & !(g$firm == 5 & g$year >= 1945), ]
describe("holes_inv", h$inv)
# Per-period statistics of INV? at 1935 and 1954: count, mean, s.d., min, max.
for (y in c(1935, 1954)) {
  x <- g$inv[g$year == y]
  put(paste0("period_", y, "_obs"), length(x))
  put(paste0("period_", y, "_mean"), mean(x))
  put(paste0("period_", y, "_sd"), sd(x))
  put(paste0("period_", y, "_min"), min(x))
  put(paste0("period_", y, "_max"), max(x))
}
# Residual covariance of the fixed-effects (within) estimates: S(i,j) = sum e_i e_j / 20.
p <- pdata.frame(g, index = c("firm", "year"))
w <- plm(inv ~ value + capital, data = p, model = "within")
e <- matrix(as.numeric(residuals(w)), nrow = 20)
S <- crossprod(e) / 20
R <- cov2cor(S)
for (i in 1:10) for (j in 1:i) {
  put(sprintf("within_residcov_%d_%d", i, j), S[i, j])
  put(sprintf("within_residcor_%d_%d", i, j), R[i, j])
}
put("within_coef_value", coef(w)[["value"]])
put("within_coef_capital", coef(w)[["capital"]])
write.csv(data.frame(name = names(out), value = sprintf("%.15g", unlist(out))),
          "pool_views_reference.csv", row.names = FALSE, quote = FALSE)
