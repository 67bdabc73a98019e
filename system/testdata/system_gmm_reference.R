# system_gmm_reference.R: reference figures of system GMM, written from the definitions of the
# estimator (moments not centred, each block of the long-run covariance divided by the larger of
# the two equations' observation counts, Bartlett and quadratic-spectral kernels, fixed, Andrews
# and variable Newey-West bandwidths, univariate AR(1) prewhitening), with sandwich::kernHAC as
# the check of the long-run covariance where its conventions coincide.
#
# Made with R 4.2.2 and Debian's r-cran-sandwich. Rerun from this folder with
#   Rscript system_gmm_reference.R
# It reads kmenta.csv and writes:
#   gmm_generated.csv           a generated two-equation system, 400 observations, AR(1) errors
#   system_gmm_reference.csv    case, item, i, j, value (17 digits)
#   system_gmm_moments.csv      the moment series of Kmenta's 2SLS residuals (20 x 8)
library(sandwich)
# kernHAC on a moment matrix: its rows are the score contributions.
estfun.matrix <- function(x, ...) x

out <- data.frame()
add <- function(case, item, i, j, v) {
  out <<- rbind(out, data.frame(case = case, item = item, i = i, j = j,
                                value = sprintf("%.17g", v)))
}

nwRule <- function(n) 4 * (n / 100)^(2 / 9)

# Omega of the moment series g (n x L, 0 outside an equation's sample), eq the equation of each
# moment, inc the inclusion of each position per equation (n x neq), weights w_j for lags 1..J.
longRun <- function(g, eq, inc, lagWeights) {
  n <- nrow(g); L <- ncol(g)
  cnt <- colSums(inc)
  d <- outer(eq, eq, function(a, b) pmax(cnt[a], cnt[b]))
  om <- matrix(0, L, L)
  for (a in 1:L) for (b in 1:L) {
    both <- inc[, eq[a]] & inc[, eq[b]]
    om[a, b] <- sum((g[, a] * g[, b])[both])
  }
  J <- length(lagWeights)
  if (J > 0) for (j in 1:J) {
    if (lagWeights[j] == 0 || j >= n) next
    t <- (j + 1):n; s <- t - j
    for (a in 1:L) for (b in 1:L) {
      ok <- inc[t, eq[a]] & inc[t, eq[b]] & inc[s, eq[a]] & inc[s, eq[b]]
      om[a, b] <- om[a, b] + lagWeights[j] *
        (sum((g[t, a] * g[s, b])[ok]) + sum((g[s, a] * g[t, b])[ok]))
    }
  }
  om / d
}

qsWeight <- function(x) {
  z <- 6 * pi * x / 5
  25 / (12 * pi^2 * x^2) * (sin(z) / z - cos(z))
}

# AR(p = 1) fits without constant, from position skip on (1-based positions > skip).
arFits <- function(g, eq, inc, skip) {
  n <- nrow(g); L <- ncol(g)
  rho <- numeric(L); s2 <- numeric(L); u <- g
  for (m in 1:L) {
    i <- eq[m]
    t <- which(inc[, i] & seq_len(n) > skip)
    rho[m] <- sum(g[t, m] * g[t - 1, m]) / sum(g[t - 1, m]^2)
    u[t, m] <- g[t, m] - rho[m] * g[t - 1, m]
    all <- which(inc[, i])
    s2[m] <- sum(u[all, m]^2) / (sum(inc[, i]) - skip)
  }
  list(rho = rho, s2 = s2, u = u)
}

# opts: white, quad, prew, bw ("fixed", "andrews", "vnw"), fixed (-1 rule)
weighting <- function(g, eq, inc, opts) {
  n <- nrow(g); L <- ncol(g)
  A <- rep(1, L); b <- NA
  if (opts$white) return(list(omega = longRun(g, eq, inc, numeric(0)), b = 0))
  if (opts$prew) {
    pw <- arFits(g, eq, inc, 1)
    A <- 1 - pw$rho
    g <- pw$u
    skip <- 2
  } else skip <- 1
  ar <- arFits(g, eq, inc, skip)
  if (opts$bw == "fixed") {
    b <- if (opts$fixed >= 0) opts$fixed else nwRule(n)
  } else {
    if (opts$bw == "andrews") {
      r <- ar$rho; s4 <- ar$s2^2
      bottom <- sum(s4 / (1 - r)^4)
      a1 <- sum(4 * r^2 * s4 / ((1 - r)^6 * (1 + r)^2)) / bottom
      a2 <- sum(4 * r^2 * s4 / (1 - r)^8) / bottom
    } else {
      J <- floor(nwRule(n))
      s <- sapply(0:2, function(a) sum(longRun(g, eq, inc, (1:J)^a)))
      a1 <- (s[2] / s[1])^2; a2 <- (s[3] / s[1])^2
    }
    b <- if (opts$quad) 1.3221 * (n * a2)^(1 / 5) else 1.1447 * (n * a1)^(1 / 3)
  }
  B <- if (opts$bw == "andrews") b else floor(b) + 1
  w <- if (opts$quad) qsWeight((1:(n - 1)) / B) else { J <- floor(B); 1 - (seq_len(J)) / B }
  om <- longRun(g, eq, inc, w)
  om <- om / outer(A, A)
  list(omega = om, b = b)
}

# A linear system: y list, X list (n x k_i, rows outside the sample ignored), Z list, inc.
# Returns the GMM estimates as the estimator runs them: 2SLS with the identity, then GMM steps.
gmmSystem <- function(y, X, Z, inc, opts, mode = "O", tol = 1e-12, maxit = 1000) {
  neq <- length(y); n <- nrow(inc)
  k <- sapply(X, ncol); L <- sapply(Z, ncol)
  eq <- rep(1:neq, L)
  cnt <- colSums(inc)
  start <- cumsum(c(0, k))
  resid <- function(b) {
    lapply(1:neq, function(i) {
      e <- numeric(n)
      r <- which(inc[, i])
      e[r] <- y[[i]][r] - X[[i]][r, , drop = FALSE] %*% b[start[i] + 1:k[i]]
      e
    })
  }
  moments <- function(b) {
    e <- resid(b)
    do.call(cbind, lapply(1:neq, function(i) {
      Zi <- Z[[i]]; Zi[!inc[, i], ] <- 0
      Zi * e[[i]]
    }))
  }
  G <- matrix(0, sum(k), sum(L))
  for (i in 1:neq) {
    r <- which(inc[, i])
    G[start[i] + 1:k[i], (cumsum(c(0, L))[i]) + 1:L[i]] <-
      t(X[[i]][r, , drop = FALSE]) %*% Z[[i]][r, , drop = FALSE] / sqrt(cnt[i])
  }
  qOf <- function(b) colSums(moments(b)) / sqrt(cnt[eq])
  # 2SLS, equation by equation.
  b <- unlist(lapply(1:neq, function(i) {
    r <- which(inc[, i])
    Xi <- X[[i]][r, , drop = FALSE]; Zi <- Z[[i]][r, , drop = FALSE]
    P <- Zi %*% solve(crossprod(Zi), t(Zi))
    solve(t(Xi) %*% P %*% Xi, t(Xi) %*% P %*% y[[i]][r])
  }))
  wt <- weighting(moments(b), eq, inc, opts)
  if (mode == "E") {
    W <- solve(wt$omega)
    M <- G %*% W %*% t(G)
    q <- qOf(b)
    return(list(b = b, V = solve(M), J = sum(q * (W %*% q)) / n, bw = wt$b))
  }
  iters <- if (mode == "I") maxit else 1
  for (it in 1:iters) {
    W <- solve(wt$omega)
    M <- G %*% W %*% t(G)
    old <- b
    b <- b + solve(M, G %*% W %*% qOf(b))
    b <- b + solve(M, G %*% W %*% qOf(b))
    wtNew <- weighting(moments(b), eq, inc, opts)
    change <- max(abs(old - b) / pmax(abs(b), 0.1))
    Wlast <- W
    wt <- wtNew
    if (mode == "I" && change <= tol) break
  }
  q <- qOf(b)
  # The gradient of q'Wq at the estimates, W from the moments there (the gradients view).
  grad <- -2 * G %*% solve(wt$omega) %*% q
  list(b = as.vector(b), V = solve(M), J = sum(q * (Wlast %*% q)) / n, bw = wt$b,
       grad = as.vector(grad))
}

record <- function(case, fit) {
  for (h in seq_along(fit$b)) {
    add(case, "coef", h, 0, fit$b[h])
    add(case, "se", h, 0, sqrt(fit$V[h, h]))
  }
  add(case, "jstat", 0, 0, fit$J)
  add(case, "bandwidth", 0, 0, fit$bw)
  if (!is.null(fit$grad)) for (h in seq_along(fit$grad)) add(case, "grad", h, 0, fit$grad[h])
}

opts0 <- list(white = FALSE, quad = FALSE, prew = FALSE, bw = "fixed", fixed = -1)
with <- function(...) modifyList(opts0, list(...))

# Kmenta: demand and supply, instruments income, farmPrice, trend and C in both equations.
km <- read.csv("kmenta.csv")
n <- nrow(km)
one <- rep(1, n)
yK <- list(km$CONSUMP, km$CONSUMP)
XK <- list(cbind(one, km$PRICE, km$INCOME), cbind(one, km$PRICE, km$FARMPRICE, km$TREND))
ZK <- list(cbind(km$INCOME, km$FARMPRICE, km$TREND, one),
           cbind(km$INCOME, km$FARMPRICE, km$TREND, one))
incK <- matrix(TRUE, n, 2)
kmFits <- list(kmenta = gmmSystem(yK, XK, ZK, incK, opts0),
               kmentaW = gmmSystem(yK, XK, ZK, incK, with(white = TRUE)),
               kmentaE = gmmSystem(yK, XK, ZK, incK, opts0, mode = "E"))
for (nm in names(kmFits)) record(nm, kmFits[[nm]])

# Hansen's J at the GMM estimates against the criterion of the step before them.
e2sls <- kmFits$kmentaE

# Omega of the 2SLS moment series against sandwich::kernHAC.
b2 <- kmFits$kmentaE$b
gK <- cbind(ZK[[1]] * as.vector(yK[[1]] - XK[[1]] %*% b2[1:3]),
            ZK[[2]] * as.vector(yK[[2]] - XK[[2]] %*% b2[4:7]))
write.csv(data.frame(gK), "system_gmm_moments.csv", row.names = FALSE)
eqK <- rep(1:2, c(4, 4))
for (B in c(3, 5.5)) {
  mine <- longRun(gK, eqK, incK, 1 - seq_len(floor(B)) / B)
  peer <- kernHAC(gK, bw = B, kernel = "Bartlett", prewhite = FALSE, adjust = FALSE,
                  sandwich = FALSE)
  cat("Bartlett B =", B, "largest relative difference to kernHAC:",
      max(abs(mine - peer) / max(abs(peer))), "\n")
  for (a in 1:8) for (b in 1:a) add(sprintf("omegaBartlett%g", B), "omega", a, b, peer[a, b])
}
for (B in c(2.5, 7)) {
  mine <- longRun(gK, eqK, incK, qsWeight((1:(n - 1)) / B))
  peer <- kernHAC(gK, bw = B, kernel = "Quadratic Spectral", prewhite = FALSE, adjust = FALSE,
                  sandwich = FALSE)
  cat("QS B =", B, "largest relative difference to kernHAC:",
      max(abs(mine - peer) / max(abs(peer))), "\n")
  for (a in 1:8) for (b in 1:a) add(sprintf("omegaQS%g", B), "omega", a, b, peer[a, b])
}
white <- longRun(gK, eqK, incK, numeric(0))
for (a in 1:8) for (b in 1:a) add("omegaWhite", "omega", a, b, white[a, b])

# A generated system: two equations, 400 observations, AR(1) errors.
set.seed(134)
N <- 400
ar1 <- function(rho, sd) { u <- numeric(N); e <- rnorm(N, sd = sd)
  u[1] <- e[1]; for (t in 2:N) u[t] <- rho * u[t - 1] + e[t]; u }
z1 <- as.vector(arima.sim(list(ar = 0.6), N)); z2 <- rnorm(N); z3 <- as.vector(arima.sim(list(ar = 0.3), N))
x1 <- 0.8 * z1 + 0.5 * z2 + rnorm(N, sd = 0.5)
x2 <- 0.6 * z3 - 0.4 * z2 + rnorm(N, sd = 0.5)
u1 <- ar1(0.6, 1); u2 <- 0.4 * u1 + ar1(0.5, 0.8)
y1 <- 1 + 0.5 * x1 - 0.3 * x2 + u1 + 0.3 * rnorm(N) * z1
y2 <- 2 + 0.7 * x2 + u2
y2u <- y2; y2u[1:15] <- NA; y2u[390:400] <- NA
gen <- data.frame(Y1 = y1, Y2 = y2, Y2U = y2u, X1 = x1, X2 = x2, Z1 = z1, Z2 = z2, Z3 = z3)
write.csv(gen, "gmm_generated.csv", row.names = FALSE, na = "NA")
oneN <- rep(1, N)
yG <- list(y1, y2)
XG <- list(cbind(oneN, x1, x2), cbind(oneN, x2))
ZG <- list(cbind(z1, z2, z3, oneN), cbind(z1, z2, z3, oneN))
incG <- matrix(TRUE, N, 2)
record("genAndrewsQ", gmmSystem(yG, XG, ZG, incG, with(bw = "andrews", quad = TRUE)))
record("genVnwN", gmmSystem(yG, XG, ZG, incG, with(bw = "vnw", prew = TRUE)))
record("genQ7", gmmSystem(yG, XG, ZG, incG, with(quad = TRUE, fixed = 7)))
record("genI", gmmSystem(yG, XG, ZG, incG, opts0, mode = "I"))
incU <- cbind(rep(TRUE, N), !is.na(y2u))
y2z <- y2u; y2z[is.na(y2z)] <- 0
record("genUnbalanced", gmmSystem(list(y1, y2z), XG, ZG, incU, opts0))
record("genUnbalancedAndrews", gmmSystem(list(y1, y2z), XG, ZG, incU, with(bw = "andrews")))
# An equation's GMM: its one-equation system iterates the weighting (mode I).
record("eqHac3", gmmSystem(list(y1), XG[1], ZG[1], incG[, 1, drop = FALSE], with(fixed = 3),
                           mode = "I"))
record("eqWhite", gmmSystem(list(y1), XG[1], ZG[1], incG[, 1, drop = FALSE], with(white = TRUE),
                            mode = "I"))

write.csv(out, "system_gmm_reference.csv", row.names = FALSE, quote = FALSE)
