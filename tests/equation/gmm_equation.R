# gmm_equation.R: the figures gmm_equation.prg checks. X = 1 .. 8, Z1 = X^2, Z2 = cos(X),
# Y = 1 + 2 X + sin(X); GMM of Y on C and X with the instruments Z1, Z2 and C, weighted by
# White's estimate (moments not centred, divided by n) and iterated to convergence: 2SLS, then
# W = Omega^-1 at the last coefficients until they stop changing. Rerun with
#   Rscript gmm_equation.R
x <- 1:8; z1 <- x^2; z2 <- cos(x); y <- 1 + 2 * x + sin(x)
n <- length(x)
X <- cbind(1, x); Z <- cbind(z1, z2, 1)
P <- Z %*% solve(crossprod(Z), t(Z))
b <- solve(t(X) %*% P %*% X, t(X) %*% P %*% y)
G <- t(X) %*% Z / sqrt(n)
for (it in 1:1000) {
  e <- as.vector(y - X %*% b)
  g <- Z * e
  W <- solve(crossprod(g) / n)
  M <- G %*% W %*% t(G)
  old <- b
  b <- b + solve(M, G %*% W %*% (colSums(Z * as.vector(y - X %*% b)) / sqrt(n)))
  if (max(abs(old - b) / pmax(abs(b), 0.1)) <= 1e-12) break
}
q <- colSums(Z * as.vector(y - X %*% b)) / sqrt(n)
cat(sprintf("%.17g", c(b, sqrt(diag(solve(M))), sum(q * (W %*% q)) / n)), sep = "\n")
# The table's statistics at the estimates: t, its probability on n - 2 degrees of freedom,
# R-squared, adjusted R-squared, S.E. of regression, SSR, Durbin-Watson, mean and S.D. of Y.
e <- as.vector(y - X %*% b); se <- sqrt(diag(solve(M))); ssr <- sum(e^2)
tss <- sum((y - mean(y))^2)
cat(sprintf("%.7g", c(b / se, 2 * pt(-abs(b / se), n - 2), 1 - ssr / tss,
                      1 - (ssr / (n - 2)) / (tss / (n - 1)), sqrt(ssr / (n - 2)), ssr,
                      sum(diff(e)^2) / ssr, mean(y), sd(y))), sep = "\n")
