# fiml_reference.R: reference figures of full-information maximum likelihood for systems whose
# residuals are linear in the endogenous variables (so the Jacobian of the residuals with respect
# to them is the same at every observation).
#
# Rerun from this folder with
#   Rscript fiml_reference.R
# It writes:
#   fiml_generated.csv   a generated simultaneous system (500 observations, seed 134)
#   fiml_reference.csv   case, item, i, value (17 digits)
#
# The concentrated log likelihood, Sigma = E'E / n:
#   logL = -n m / 2 (1 + log 2 pi) - n / 2 log det Sigma + n log |det J|
# Its score per observation with Sigma held at its estimate:
#   s_t = -dE_t' Sigma^-1 e_t + tr(J^-1 dJ/db)
# The maximum: optim (BFGS) from the two-stage least squares values, then Newton steps on the
# analytic score (Hessian by central differences of the score) until the score is below 1e-11.
# The covariance is (A - C' V^-1 C)^-1 with A = sum s_t s_t', C = sum v_t s_t',
# V = sum v_t v_t', v_t = vech(Sigma - e_t e_t') with the diagonal halved.

out <- data.frame()
add <- function(case, item, i, v) {
  out <<- rbind(out, data.frame(case = case, item = item, i = i, value = sprintf("%.17g", v)))
}

# A system: resid(b) gives the n x m residuals, dresid(b) the n x m x k derivatives of the
# residuals, jac(b) the m x m Jacobian, djac(b) a list of k matrices dJ/db_c.
logl <- function(s, b) {
  E <- s$resid(b); n <- nrow(E); m <- ncol(E)
  S <- crossprod(E) / n
  d <- det(S)
  if (!is.finite(d) || d <= 0) return(-1e300)
  -n * m / 2 * (1 + log(2 * pi)) - n / 2 * log(d) + n * log(abs(det(s$jac(b))))
}
scores <- function(s, b) {
  E <- s$resid(b); n <- nrow(E); m <- ncol(E); k <- length(b)
  S <- crossprod(E) / n; Si <- solve(S)
  D <- s$dresid(b); Ji <- solve(s$jac(b)); dJ <- s$djac(b)
  q <- sapply(1:k, function(c) sum(diag(Ji %*% dJ[[c]])))
  W <- E %*% Si
  sc <- matrix(0, n, k)
  for (c in 1:k) sc[, c] <- -rowSums(D[, , c] * W) + q[c]
  sc
}
info <- function(s, b) {
  E <- s$resid(b); n <- nrow(E); m <- ncol(E)
  S <- crossprod(E) / n
  sc <- scores(s, b)
  idx <- which(lower.tri(S, diag = TRUE), arr.ind = TRUE)
  idx <- idx[order(idx[, 2], idx[, 1]), , drop = FALSE]
  v <- matrix(0, n, nrow(idx))
  for (r in 1:nrow(idx)) {
    a <- idx[r, 1]; bb <- idx[r, 2]
    v[, r] <- (S[a, bb] - E[, a] * E[, bb]) * (if (a == bb) 0.5 else 1)
  }
  A <- crossprod(sc); C <- crossprod(v, sc); V <- crossprod(v)
  A - t(C) %*% solve(V, C)
}
maximise <- function(s, b0) {
  f <- function(b) -logl(s, b)
  g <- function(b) -colSums(scores(s, b))
  o <- optim(b0, f, g, method = "BFGS", control = list(maxit = 10000, reltol = 1e-14))
  b <- o$par
  for (it in 1:50) {
    gr <- colSums(scores(s, b))
    if (max(abs(gr)) < 1e-11) break
    H <- sapply(seq_along(b), function(c) {
      h <- 1e-6 * max(abs(b[c]), 1e-3)
      bp <- b; bm <- b; bp[c] <- b[c] + h; bm[c] <- b[c] - h
      (colSums(scores(s, bp)) - colSums(scores(s, bm))) / (2 * h)
    })
    H <- (H + t(H)) / 2
    b <- b - solve(H, gr)
  }
  gr <- colSums(scores(s, b))
  stopifnot(max(abs(gr)) < 1e-9)
  b
}
record <- function(case, s, b) {
  for (c in seq_along(b)) add(case, "coef", c, b[c])
  V <- solve(info(s, b))
  for (c in seq_along(b)) add(case, "se", c, sqrt(V[c, c]))
  add(case, "logl", 0, logl(s, b))
  add(case, "gradmax", 0, max(abs(colSums(scores(s, b)))))
}
# A linear system from per-equation regressor functions: regressors(y) returns a list of
# per-equation n x k_i matrices, the dependent matrix is y; jac and djac by hand.
linear <- function(Y, X, jac, djac) {
  ks <- sapply(X(Y), ncol); k <- sum(ks); m <- ncol(Y)
  start <- cumsum(c(0, ks))
  list(
    resid = function(b) {
      Xs <- X(Y)
      sapply(1:m, function(i) Y[, i] - Xs[[i]] %*% b[(start[i] + 1):start[i + 1]])
    },
    dresid = function(b) {
      Xs <- X(Y); D <- array(0, c(nrow(Y), m, k))
      for (i in 1:m) D[, i, (start[i] + 1):start[i + 1]] <- -Xs[[i]]
      D
    },
    jac = jac, djac = djac)
}
tsls <- function(y, X, Z) {
  P <- Z %*% solve(crossprod(Z), t(Z))
  Xh <- P %*% X
  drop(solve(crossprod(Xh), crossprod(Xh, y)))
}

# Klein's model I, 1921-1941, the identities substituted:
#   CONS = c1 + c2 (CONS + I + G - T - WP) + c3 PLAG + c4 (WP + WG)
#   I    = c5 + c6 (CONS + I + G - T - WP) + c7 PLAG + c8 KLAG
#   WP   = c9 + c10 (CONS + I + G) + c11 XLAG + c12 TREND
k <- read.csv("klein_data.csv")
k <- k[k$YEAR >= 1921, ]
Y <- cbind(k$CONS, k$I, k$WP)
one <- rep(1, nrow(k))
kx <- function(Y) {
  P <- Y[, 1] + Y[, 2] + k$G - k$T - Y[, 3]
  X <- Y[, 1] + Y[, 2] + k$G
  list(cbind(one, P, k$PLAG, Y[, 3] + k$WG), cbind(one, P, k$PLAG, k$KLAG),
       cbind(one, X, k$XLAG, k$TREND))
}
kjac <- function(b) rbind(c(1 - b[2], -b[2], b[2] - b[4]),
                         c(-b[6], 1 - b[6], b[6]),
                         c(-b[10], -b[10], 1))
kdjac <- function(b) {
  L <- rep(list(matrix(0, 3, 3)), 12)
  L[[2]][1, ] <- c(-1, -1, 1); L[[4]][1, 3] <- -1
  L[[6]][2, ] <- c(-1, -1, 1); L[[10]][3, ] <- c(-1, -1, 0)
  L
}
klein <- linear(Y, kx, kjac, kdjac)
Z <- cbind(one, k$G, k$T, k$WG, k$TREND, k$KLAG, k$PLAG, k$XLAG)
Xs <- kx(Y)
b0 <- c(tsls(Y[, 1], Xs[[1]], Z), tsls(Y[, 2], Xs[[2]], Z), tsls(Y[, 3], Xs[[3]], Z))
bk <- maximise(klein, b0)
record("klein", klein, bk)

# A generated simultaneous system, errors correlated:
#   Y1 = c1 + c2 Y2 + c3 X1,  Y2 = c4 + c5 Y1 + c6 X2 + c7 X3
# (the first equation over-identified, so FIML differs from 2SLS)
set.seed(134)
n <- 500
X1 <- rnorm(n); X2 <- rnorm(n); X3 <- rnorm(n)
U <- matrix(rnorm(2 * n), n) %*% chol(matrix(c(1, 0.5, 0.5, 2), 2))
# Solve the structural form for Y.
B <- rbind(c(1, -0.5), c(0.3, 1))
G <- cbind(1 + 1.0 * X1, 2 + 0.8 * X2 - 0.6 * X3)
Yg <- t(solve(B, t(G + U)))
g <- data.frame(Y1 = Yg[, 1], Y2 = Yg[, 2], X1 = X1, X2 = X2, X3 = X3)
write.csv(g, "fiml_generated.csv", row.names = FALSE)
g <- read.csv("fiml_generated.csv")
Yg <- cbind(g$Y1, g$Y2)
onen <- rep(1, n)
gx <- function(Y) list(cbind(onen, Y[, 2], g$X1), cbind(onen, Y[, 1], g$X2, g$X3))
gjac <- function(b) rbind(c(1, -b[2]), c(-b[5], 1))
gdjac <- function(b) {
  L <- rep(list(matrix(0, 2, 2)), 7)
  L[[2]][1, 2] <- -1; L[[5]][2, 1] <- -1
  L
}
gen <- linear(Yg, gx, gjac, gdjac)
Zg <- cbind(onen, g$X1, g$X2, g$X3)
Xg <- gx(Yg)
b0 <- c(tsls(Yg[, 1], Xg[[1]], Zg), tsls(Yg[, 2], Xg[[2]], Zg))
for (c in seq_along(b0)) add("generated", "tsls", c, b0[c])
record("generated", gen, maximise(gen, b0))

# Seemingly unrelated: Y1 = c1 + c2 X1, Y2 = c3 + c4 X2 (J = I): FIML is iterated SUR.
sx <- function(Y) list(cbind(onen, g$X1), cbind(onen, g$X2))
sur <- linear(Yg, sx, function(b) diag(2), function(b) rep(list(matrix(0, 2, 2)), 4))
b0 <- c(lm.fit(sx(Yg)[[1]], Yg[, 1])$coef, lm.fit(sx(Yg)[[2]], Yg[, 2])$coef)
record("sur", sur, maximise(sur, b0))

write.csv(out, "fiml_reference.csv", row.names = FALSE)
