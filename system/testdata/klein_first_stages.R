# klein_first_stages.R: reference figures for the stacked evaluation of systems on Klein's
# model I (the KleinI data of R's systemfit package, 1920-1941).
#
# Made with R 4.x and Debian's r-cran-systemfit 1.1-28. Rerun from this folder with
#   Rscript klein_first_stages.R
# It writes:
#   klein_data.csv        the data, one row per year, with the series names the tests use
#   klein_first_stages.csv first-stage fitted values: case, equation, column, year, value
#   klein_gradient.csv    LS gradient reference: coefficient, b, sum, newton
#   klein_covariance.csv  2SLS coefficients (systemfit) and the residual covariance
#   klein_weighted.csv    WLS and SUR gradients: method, coefficient, sum, newton
library(systemfit)
data(KleinI)
d <- KleinI
data <- data.frame(YEAR = d$year, CONS = d$consump, P = d$corpProf, PLAG = d$corpProfLag,
                   WP = d$privWage, I = d$invest, KLAG = d$capitalLag, X = d$gnp,
                   XLAG = d$gnpLag, WG = d$govWage, G = d$govExp, T = d$taxes, W = d$wages,
                   TREND = d$trend)
write.csv(data, "klein_data.csv", row.names = FALSE, na = "NA")
s <- data[data$YEAR >= 1921, ]
n <- nrow(s)
one <- rep(1, n)
out <- data.frame()
add <- function(case, eq, col, v) {
  out <<- rbind(out, data.frame(case = case, equation = eq, column = col, year = s$YEAR,
                                value = sprintf("%.17g", v)))
}
proj <- function(Z, x) lm.fit(Z, x)$fitted.values

# Case "own": the three equations with the seven instruments and C.
Z <- cbind(one, s$G, s$T, s$WG, s$TREND, s$KLAG, s$PLAG, s$XLAG)
cols <- list(list(one, s$P, s$PLAG, s$W), list(one, s$P, s$PLAG, s$KLAG),
             list(one, s$X, s$XLAG, s$TREND))
for (eq in 1:3) for (j in seq_along(cols[[eq]]))
  add("own", eq, 4 * (eq - 1) + j, proj(Z, cols[[eq]][[j]]))

# Case "shared": c(2) multiplies P in both equations, each with its own instruments.
Z1 <- cbind(one, s$G, s$T, s$XLAG)
Z2 <- cbind(one, s$WG, s$KLAG, s$PLAG)
add("shared", 1, 2, proj(Z1, s$P))
add("shared", 2, 2, proj(Z2, s$P))

# Case "stacked": @stackinst (G, T) (WG, *); eq 1 own XLAG KLAG C, eq 2 own PLAG TREND C.
# The pooled first stage: M = sum_j Zj'Zj over the index (G|T, WG, eq1 own, eq2 own).
zero <- matrix(0, n, 3)
ZS1 <- cbind(s$G, s$WG, cbind(s$XLAG, s$KLAG, one), zero)
ZS2 <- cbind(s$T, s$WG, zero, cbind(s$PLAG, s$TREND, one))
M <- t(ZS1) %*% ZS1 + t(ZS2) %*% ZS2
# Coefficients: c(1) + c(2)*P + c(3)*W in eq 1, c(4) + c(5)*P + c(6)*KLAG in eq 2.
x1 <- list(one, s$P, s$W, 0 * one, 0 * one, 0 * one)
x2 <- list(0 * one, 0 * one, 0 * one, one, s$P, s$KLAG)
for (c in 1:6) {
  beta <- solve(M, t(ZS1) %*% x1[[c]] + t(ZS2) %*% x2[[c]])
  add("stacked", 1, c, ZS1 %*% beta)
  add("stacked", 2, c, ZS2 %*% beta)
}
write.csv(out, "klein_first_stages.csv", row.names = FALSE, quote = FALSE)

# The gradient of the LS objective at b = OLS + offsets: -2 X'(y - Xb), Newton -2 (b_ols - b).
X1 <- cbind(one, s$P, s$PLAG, s$W)
X2 <- cbind(one, s$P, s$PLAG, s$KLAG)
X3 <- cbind(one, s$X, s$XLAG, s$TREND)
ys <- list(s$CONS, s$I, s$WP)
Xs <- list(X1, X2, X3)
g <- data.frame()
for (eq in 1:3) {
  X <- Xs[[eq]]
  ols <- qr.solve(X, ys[[eq]])
  b <- ols + c(0.5, -0.1, 0.05, 0.2)
  sum <- -2 * t(X) %*% (ys[[eq]] - X %*% b)
  g <- rbind(g, data.frame(coefficient = 4 * (eq - 1) + 1:4, b = sprintf("%.17g", b),
                           sum = sprintf("%.17g", sum), newton = sprintf("%.17g", -2 * (ols - b))))
}
write.csv(g, "klein_gradient.csv", row.names = FALSE, quote = FALSE)

# systemfit's 2SLS of the three equations; its residuals' cross products over 21.
inst <- ~ govExp + taxes + govWage + trend + capitalLag + corpProfLag + gnpLag
fit <- systemfit(list(consump ~ corpProf + corpProfLag + wages,
                      invest ~ corpProf + corpProfLag + capitalLag,
                      privWage ~ gnp + gnpLag + trend),
                 method = "2SLS", inst = inst, data = KleinI)
r <- na.omit(residuals(fit))
S <- crossprod(as.matrix(r)) / nrow(r)
cv <- data.frame(kind = c(rep("coef", 12), rep("sigma", 6)),
                 i = c(1:12, 1, 1, 1, 2, 2, 3), j = c(rep(0, 12), 1, 2, 3, 2, 3, 3),
                 value = sprintf("%.17g", c(coef(fit), S[1, 1], S[1, 2], S[1, 3], S[2, 2],
                                            S[2, 3], S[3, 3])))
write.csv(cv, "klein_covariance.csv", row.names = FALSE, quote = FALSE)

# The gradient of the weighted objective e'(W x I)e at b, W from the residual covariance at b
# (over 21): diag(1/s_ii) for WLS, the inverse for SUR. Sum -2 sum_t X_t'W e_t, Newton M^-1 g
# with M = sum_t X_t'W X_t. Equations CONS on C P W and I on C P KLAG.
b <- c(2, 0.5, 0.6, 1, 0.3, -0.01)
A1 <- cbind(one, s$P, s$W)
A2 <- cbind(one, s$P, s$KLAG)
E <- cbind(s$CONS - A1 %*% b[1:3], s$I - A2 %*% b[4:6])
S <- crossprod(E) / n
w <- data.frame()
for (method in c("WLS", "SUR")) {
  W <- if (method == "WLS") diag(1 / diag(S)) else solve(S)
  g <- rep(0, 6); M <- matrix(0, 6, 6)
  for (t in 1:n) {
    Xt <- rbind(c(A1[t, ], 0, 0, 0), c(0, 0, 0, A2[t, ]))
    g <- g - 2 * t(Xt) %*% W %*% E[t, ]
    M <- M + t(Xt) %*% W %*% Xt
  }
  w <- rbind(w, data.frame(method = method, coefficient = 1:6, sum = sprintf("%.17g", g),
                           newton = sprintf("%.17g", solve(M, g))))
}
write.csv(w, "klein_weighted.csv", row.names = FALSE, quote = FALSE)
