# system_estimation_reference.R: reference figures of system estimation by LS, WLS, SUR, TSLS,
# WTSLS and 3SLS, one-step and iterated, on three published data sets of R's systemfit package:
# Kmenta's demand and supply (Kmenta 1986), Klein's model I over 1921-1941 and Greene's five
# Grunfeld firms.
#
# Made with R 4.2.2 and Debian's r-cran-systemfit 1.1-28. Rerun from this folder with
#   Rscript system_estimation_reference.R
# It writes:
#   kmenta.csv                    Kmenta's data (year 1 .. 20 as an undated index)
#   grunfeld_greene.csv           the five firms side by side, 1935-1954
#   system_estimation_reference.csv  data, method, item, i, j, value (17 digits)
# Klein's data are klein_data.csv, written by klein_first_stages.R.
#
# Definitions: the residual covariance divides by the number of observations (balanced
# data: methodResidCov = "noDfCor"), the weighted methods (WLS, SUR, WTSLS, 3SLS) take the
# covariance of the last weighting as (X'WX)^-1; LS and TSLS scale each equation's block by its
# own s^2 = SSR_i / (n_i - k_i) (systemfit's default). The t-tests use sum(n_i) - k degrees of
# freedom. Durbin-Watson, S.D. and mean of the dependent variable are computed here from the
# residuals systemfit returns.
library(systemfit)

out <- data.frame()
add <- function(data, method, item, i, j, v) {
  out <<- rbind(out, data.frame(data = data, method = method, item = item, i = i, j = j,
                                value = sprintf("%.17g", v)))
}

record <- function(data, method, fit) {
  cf <- coef(fit)
  V <- vcov(fit)
  se <- sqrt(diag(V))
  df <- fit$df.residual
  for (h in seq_along(cf)) {
    add(data, method, "coef", h, 0, cf[h])
    add(data, method, "se", h, 0, se[h])
    add(data, method, "t", h, 0, cf[h] / se[h])
    add(data, method, "prob", h, 0, 2 * pt(-abs(cf[h] / se[h]), df))
    for (g in seq_len(h)) add(data, method, "coefcov", h, g, V[h, g])
  }
  E <- residuals(fit)
  n <- nrow(E)
  S <- crossprod(as.matrix(E)) / n
  for (a in seq_len(ncol(S))) for (b in seq_len(a)) add(data, method, "residcov", a, b, S[a, b])
  add(data, method, "detresidcov", 0, 0, det(S))
  for (i in seq_along(fit$eq)) {
    eq <- fit$eq[[i]]
    e <- residuals(eq)
    y <- fitted(eq) + e
    ssr <- sum(e^2)
    ki <- length(coef(eq))
    tss <- sum((y - mean(y))^2)
    add(data, method, "r2", i, 0, 1 - ssr / tss)
    add(data, method, "adjr2", i, 0, 1 - (ssr / (n - ki)) / (tss / (n - 1)))
    add(data, method, "mean", i, 0, mean(y))
    add(data, method, "sd", i, 0, sd(y))
    add(data, method, "ssr", i, 0, ssr)
    add(data, method, "ser", i, 0, sqrt(ssr / (n - ki)))
    add(data, method, "dw", i, 0, sum(diff(e)^2) / ssr)
  }
  add(data, method, "df", 0, 0, df)
}

fitAll <- function(data, eqs, inst, frame) {
  rc <- "noDfCor"
  record(data, "LS", systemfit(eqs, "OLS", data = frame))
  record(data, "WLS", systemfit(eqs, "WLS", data = frame, methodResidCov = rc))
  record(data, "SUR", systemfit(eqs, "SUR", data = frame, methodResidCov = rc))
  if (!is.null(inst)) {
    record(data, "TSLS", systemfit(eqs, "2SLS", inst = inst, data = frame))
    record(data, "WTSLS", systemfit(eqs, "W2SLS", inst = inst, data = frame, methodResidCov = rc))
    record(data, "3SLS", systemfit(eqs, "3SLS", inst = inst, data = frame, methodResidCov = rc))
    record(data, "3SLS-I", systemfit(eqs, "3SLS", inst = inst, data = frame, methodResidCov = rc,
                                     maxiter = 1000, tol = 1e-12))
  }
}

# Kmenta.
data(Kmenta)
write.csv(data.frame(CONSUMP = Kmenta$consump, PRICE = Kmenta$price, INCOME = Kmenta$income,
                     FARMPRICE = Kmenta$farmPrice, TREND = Kmenta$trend),
          "kmenta.csv", row.names = FALSE)
km <- list(demand = consump ~ price + income, supply = consump ~ price + farmPrice + trend)
fitAll("kmenta", km, ~ income + farmPrice + trend, Kmenta)
# Iterated SUR on Kmenta drives the residual covariance to singularity.
iterSur <- try(systemfit(km, "SUR", data = Kmenta, methodResidCov = "noDfCor", maxiter = 1000,
                         tol = 1e-12), silent = TRUE)
cat("Kmenta iterated SUR:", if (inherits(iterSur, "try-error")) iterSur else "converged", "\n")

# Klein's model I, 1921-1941.
k <- read.csv("klein_data.csv")
k <- k[k$YEAR >= 1921, ]
kl <- list(cons = CONS ~ P + PLAG + W, inv = I ~ P + PLAG + KLAG, wage = WP ~ X + XLAG + TREND)
fitAll("klein", kl, ~ G + T + WG + TREND + KLAG + PLAG + XLAG, k)
record("klein", "SUR-I", systemfit(kl, "SUR", data = k, methodResidCov = "noDfCor",
                                   maxiter = 1000, tol = 1e-12))

# One equation with an AR(1) term, CONS = c1 + c2*P + c3*W + [AR(1)=c4] over 1921-1941: the
# conditional least squares minimum by BFGS at a tight tolerance (nls stops short of it at its
# default tolerance), the covariance s^2 (J'J)^-1 from the analytic Jacobian at the minimum with
# s^2 = SSR / (21 - 4).
a <- read.csv("klein_data.csv")
y <- a$CONS[2:22]; yl <- a$CONS[1:21]; pp <- a$P[2:22]; pl <- a$P[1:21]
w <- a$W[2:22]; wl <- a$W[1:21]
ssrOf <- function(b) sum((y - b[1] * (1 - b[4]) - b[2] * (pp - b[4] * pl) -
                          b[3] * (w - b[4] * wl) - b[4] * yl)^2)
o <- optim(c(16, 0.2, 0.8, 0.1), ssrOf, method = "BFGS",
           control = list(reltol = 1e-16, maxit = 10000))
b <- o$par
J <- cbind(1 - b[4], pp - b[4] * pl, w - b[4] * wl, -b[1] - b[2] * pl - b[3] * wl + yl)
V <- ssrOf(b) / (21 - 4) * solve(crossprod(J))
for (h in 1:4) {
  add("klein", "LS-AR", "coef", h, 0, b[h])
  add("klein", "LS-AR", "se", h, 0, sqrt(V[h, h]))
}
add("klein", "LS-AR", "ssr", 1, 0, ssrOf(b))

# Greene's Grunfeld firms, one equation per firm.
data(GrunfeldGreene)
g <- GrunfeldGreene
firms <- c("General Motors", "Chrysler", "General Electric", "Westinghouse", "US Steel")
tags <- c("GM", "CH", "GE", "WE", "US")
wide <- data.frame(YEAR = 1935:1954)
for (f in seq_along(firms)) {
  s <- g[g$firm == firms[f], ]
  wide[[paste0("I_", tags[f])]] <- s$invest
  wide[[paste0("F_", tags[f])]] <- s$value
  wide[[paste0("C_", tags[f])]] <- s$capital
}
write.csv(wide, "grunfeld_greene.csv", row.names = FALSE)
gg <- lapply(tags, function(t) as.formula(paste0("I_", t, " ~ F_", t, " + C_", t)))
names(gg) <- tags
fitAll("grunfeld", gg, NULL, wide)
record("grunfeld", "SUR-I", systemfit(gg, "SUR", data = wide, methodResidCov = "noDfCor",
                                      maxiter = 1000, tol = 1e-12))

write.csv(out, "system_estimation_reference.csv", row.names = FALSE, quote = FALSE)
