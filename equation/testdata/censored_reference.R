# Checks censored_reference.txt (made by censored_reference.py) with R where R is installed; the
# tests never run it. Needs the survival package. Run from this folder: Rscript censored_reference.R
#
# survreg reports log(scale); the program reports the scale sigma itself, so the comparison uses
# sigma = exp(log sigma) and se(sigma) = sigma * se(log sigma), exact at the optimum.
library(survival)

d <- read.csv("censored_fixture.csv")
ref <- readLines("censored_reference.txt")
value <- function(key) {
  line <- ref[startsWith(ref, paste0(key, " "))]
  as.numeric(strsplit(sub(paste0("^", key, " "), "", line), " ")[[1]])
}
check <- function(label, got, expected, tol = 1e-6) {
  bad <- abs(got - expected) > tol * pmax(abs(expected), 1e-12)
  cat(sprintf("%-34s %s\n", label, if (any(bad)) "DIFFERS" else "agrees"))
  if (any(bad)) print(rbind(got = got, expected = expected))
}
# The coefficients, sigma and the Hessian covariance of a survreg fit in the program's terms.
program_terms <- function(fit) {
  b <- coef(fit)
  sigma <- fit$scale
  v <- vcov(fit) # coefficients then log(sigma)
  k <- length(b) + 1
  jac <- diag(c(rep(1, k - 1), sigma)) # d(b, sigma) / d(b, log sigma)
  list(theta = c(b, sigma), cov = jac %*% v %*% jac, logl = fit$loglik[2])
}
compare_fit <- function(label, fit) {
  p <- program_terms(fit)
  check(paste(label, "coefficients"), p$theta, value(paste0(label, "_coefficients")))
  check(paste(label, "covariance"), as.vector(p$cov), value(paste0(label, "_cov_hessian")))
  check(paste(label, "log likelihood"), p$logl, value(paste0(label, "_logl")))
}

# Left censored at 0: survreg's left censoring is y <= 0.
for (dist in c("gaussian", "logistic", "extreme")) {
  label <- c(gaussian = "tobit", logistic = "tobit_logistic", extreme = "tobit_extreme")[dist]
  fit <- survreg(Surv(Y, Y > 0, type = "left") ~ X1 + X2, data = d, dist = dist)
  compare_fit(label, fit)
}

# Limits per observation: interval2 with NA for an open end.
lower <- ifelse(d$YC <= d$LO, NA, d$YC)
upper <- ifelse(d$YC >= d$HI, NA, d$YC)
for (dist in c("gaussian", "logistic", "extreme")) {
  label <- c(gaussian = "interval", logistic = "interval_logistic",
             extreme = "interval_extreme")[dist]
  fit <- survreg(Surv(lower, upper, type = "interval2") ~ X1 + X2, data = d, dist = dist)
  compare_fit(label, fit)
}

# Truncated at 0 (the observations with Y > 0): an optim of the truncated likelihood with its
# analytic gradient; no truncation package in Debian.
dists <- list(
  normal = list(F = pnorm, S = function(t) pnorm(t, lower.tail = FALSE), f = dnorm,
                dlogf = function(t) -t),
  logistic = list(F = plogis, S = function(t) plogis(t, lower.tail = FALSE), f = dlogis,
                  dlogf = function(t) 1 - 2 * plogis(t)),
  extreme = list(F = function(t) -expm1(-exp(t)), S = function(t) exp(-exp(t)),
                 f = function(t) exp(t - exp(t)), dlogf = function(t) 1 - exp(t)))
pos <- d[d$Y > 0, ]
X <- cbind(1, pos$X1, pos$X2)
for (name in names(dists)) {
  g <- dists[[name]]
  negll <- function(th) {
    b <- th[1:3]; s <- th[4]
    if (s <= 0) return(Inf)
    z <- X %*% b; c <- (pos$Y - z) / s; tl <- (0 - z) / s
    -sum(log(g$f(c)) - log(s) - log(g$S(tl)))
  }
  neggrad <- function(th) {
    b <- th[1:3]; s <- th[4]
    z <- X %*% b; c <- as.vector((pos$Y - z) / s); tl <- as.vector((0 - z) / s)
    h <- g$f(tl) / g$S(tl)
    gz <- -g$dlogf(c) / s - h / s
    gs <- -g$dlogf(c) * c / s - 1 / s - h * tl / s
    -c(colSums(X * gz), sum(gs))
  }
  start <- c(coef(lm(Y ~ X1 + X2, data = pos)), sd(pos$Y))
  opt <- optim(start, negll, neggrad, method = "BFGS",
               control = list(reltol = 1e-16, maxit = 10000), hessian = TRUE)
  label <- c(normal = "truncated", logistic = "truncated_logistic",
             extreme = "truncated_extreme")[name]
  check(paste(label, "coefficients"), opt$par, value(paste0(label, "_coefficients")))
  check(paste(label, "covariance"), as.vector(solve(opt$hessian)),
        value(paste0(label, "_cov_hessian")), 1e-4)
  check(paste(label, "log likelihood"), -opt$value, value(paste0(label, "_logl")))
}

# The partial moments by integrate.
dens <- list(normal = dnorm, logistic = dlogis, extreme = function(t) exp(t - exp(t)))
points <- value("partial_points")
for (name in names(dens)) {
  f <- dens[[name]]
  m1 <- sapply(points, function(c) integrate(function(e) e * f(e), -Inf, c,
                                             rel.tol = 1e-12)$value)
  m2 <- sapply(points, function(c) integrate(function(e) e^2 * f(e), -Inf, c,
                                             rel.tol = 1e-12)$value)
  check(paste(name, "partial mean"), m1, value(paste0(name, "_partial_mean")), 1e-8)
  check(paste(name, "partial second moment"), m2, value(paste0(name, "_partial_second")), 1e-8)
}
