# censored_reference.R: the reference numbers of the censored and truncated regression tests
# (equation/censored_regression_test.cpp and tests/equation/censored_tobit.sh), computed by R
# from censored_fixture.csv (400 observations of Y, left censored at 0, YC between the limits LO
# and HI, their indicators DL and DR, X1 and X2; drawn once by ldv_fixtures.py) and written to
# censored_reference.txt, one name and its numbers per line.
#
# Made with R 4.2.2, survival 3.5-3, sandwich 3.0-2, numDeriv 2016.8-1.1 (Debian's r-base-core,
# r-cran-survival, r-cran-sandwich, r-cran-numderiv). Rerun from this folder:
#   Rscript censored_reference.R
#
# - Censored forms (left at 0; between LO and HI): survival::survreg with the gaussian, logistic
#   and extreme (minimum: F(t) = 1 - exp(-exp(t))) distributions. survreg estimates log(sigma);
#   the program estimates sigma itself, so the covariance is carried over by the Jacobian
#   diag(1, 1, 1, sigma) (exact at the optimum, where the Hessian's extra term has the gradient
#   as its factor) and the scores of sandwich::estfun over sigma.
# - Truncated at 0 (the observations with Y > 0): no package of Debian's R fits it, so the log
#   likelihood sum of ln f((y - z) / sigma) - ln sigma - ln S(-z / sigma) is written with R's
#   density and distribution functions and its gradient by hand (d ln f / dt of each density),
#   maximised by optim (BFGS) and finished by Newton steps; the Hessian by numDeriv (Richardson
#   extrapolation) of the gradient, the gradient itself checked against numDeriv's.
# - Generalized residuals, d ln L_i / d z_i: residuals(survreg, type = "matrix")[, "dg"]; for
#   the truncated form without the truncation's share, -(d ln f / dt) / sigma.
# - Expected values: E(y), the correction m = sigma E(e | between the points) and Var(y) by
#   their definitions as integrals of the density (integrate over panels, 1e-13 relative), the
#   censored mass at the points; the same for the partial moments M1(c), M2(c). The statistics
#   from y - E(y) (least-squares rows), logLik, AIC, SC and HQ over n.
suppressPackageStartupMessages({
    library(survival)
    library(sandwich)
    library(numDeriv)
})

d <- read.csv("censored_fixture.csv")
out <- c("# Made by censored_reference.R from censored_fixture.csv: the fits, their covariances and",
         "# statistics, the moment table and the partial moments.")
put <- function(name, values) {
    out <<- c(out, paste(name, paste(sprintf("%.17g", as.numeric(values)), collapse = " ")))
}

# ---- the three distributions: density, distribution and survivor functions
dists <- list(
    normal = list(f = dnorm, F = pnorm, S = function(t) pnorm(t, lower.tail = FALSE),
                  survreg = "gaussian", lo = -40, hi = 40),
    logistic = list(f = dlogis, F = plogis, S = function(t) plogis(t, lower.tail = FALSE),
                    survreg = "logistic", lo = -800, hi = 800),
    extreme = list(f = function(t) exp(t - exp(t)), F = function(t) -expm1(-exp(t)),
                   S = function(t) exp(-exp(t)), survreg = "extreme", lo = -800, hi = 6))

# The integral of e^k f(e) over a < e < b: the infinite ends replaced by points beyond which the
# density carries nothing at double precision, integrate on panels.
partial <- function(name, k, a, b) {
    g <- dists[[name]]
    lo <- max(a, min(g$lo, b - 80))
    hi <- min(b, max(g$hi, a + 80))
    if (hi <= lo) return(0)
    edges <- unique(c(seq(lo, hi, by = max(1, (hi - lo) / 200)), hi))
    sum(vapply(seq_len(length(edges) - 1), function(i)
        integrate(function(e) e^k * g$f(e), edges[i], edges[i + 1], rel.tol = 1e-13,
                  abs.tol = 1e-19, stop.on.error = FALSE)$value, 0))
}
# E(y), m and Var(y) of one observation: index z, scale s, points L and R (NA: none).
moments <- function(name, truncated, z, s, L, R) {
    g <- dists[[name]]
    tl <- if (is.na(L)) -Inf else (L - z) / s
    tr <- if (is.na(R)) Inf else (R - z) / s
    p <- vapply(0:2, function(k) partial(name, k, tl, tr), 0)
    m <- s * p[2] / p[1]
    inner1 <- z * p[1] + s * p[2]
    inner2 <- z^2 * p[1] + 2 * z * s * p[2] + s^2 * p[3]
    if (truncated) {
        e <- inner1 / p[1]
        q <- inner2 / p[1]
    } else {
        FL <- if (is.na(L)) 0 else g$F(tl)
        SR <- if (is.na(R)) 0 else g$S(tr)
        e <- (if (is.na(L)) 0 else L * FL) + (if (is.na(R)) 0 else R * SR) + inner1
        q <- (if (is.na(L)) 0 else L^2 * FL) + (if (is.na(R)) 0 else R^2 * SR) + inner2
    }
    c(e, m, q - e^2)
}

x <- cbind(1, d$X1, d$X2)
# Writes the rows of one fitted model: theta = (b, sigma), its covariance and scores.
write_model <- function(label, name, truncated, y, x, L, R, theta, logl, hessian, scores,
                        generalized) {
    n <- length(y)
    k <- length(theta)
    outer <- crossprod(scores)
    put(paste0(label, "_coefficients"), theta)
    put(paste0(label, "_cov_hessian"), hessian)
    put(paste0(label, "_cov_outer"), solve(outer))
    put(paste0(label, "_cov_sandwich"), hessian %*% outer %*% hessian)
    put(paste0(label, "_logl"), logl)
    put(paste0(label, "_aic"), (2 * k - 2 * logl) / n)
    put(paste0(label, "_sc"), (k * log(n) - 2 * logl) / n)
    put(paste0(label, "_hq"), (2 * k * log(log(n)) - 2 * logl) / n)
    put(paste0(label, "_avg_logl"), logl / n)
    z <- as.vector(x %*% theta[1:3])
    expected <- vapply(seq_len(n), function(i)
        moments(name, truncated, z[i], theta[4], L[i], R[i])[1], 0)
    resid <- y - expected
    ssr <- sum(resid^2)
    tss <- sum((y - mean(y))^2)
    r2 <- 1 - ssr / tss
    put(paste0(label, "_ssr"), ssr)
    put(paste0(label, "_se_regression"), sqrt(ssr / (n - k)))
    put(paste0(label, "_r2"), r2)
    put(paste0(label, "_adjusted_r2"), 1 - (1 - r2) * (n - 1) / (n - k))
    put(paste0(label, "_mean_dependent"), mean(y))
    put(paste0(label, "_sd_dependent"), sd(y))
    left <- !is.na(L) & y <= L
    right <- !is.na(R) & y >= R
    put(paste0(label, "_counts"), c(sum(left), sum(!left & !right), sum(right)))
    put(paste0(label, "_residuals_head"), resid[1:10])
    put(paste0(label, "_generalized_head"), generalized[1:10])
}

# ---- censored forms through survreg
survreg_model <- function(label, name, y, L, R, surv) {
    g <- dists[[name]]
    fit <- survreg(surv ~ X1 + X2, data = d, dist = g$survreg,
                   control = survreg.control(rel.tolerance = 1e-13, maxiter = 100))
    # Once more from the estimates, so that the information is that of the estimates.
    fit <- survreg(surv ~ X1 + X2, data = d, dist = g$survreg,
                   init = c(coef(fit), log(fit$scale)),
                   control = survreg.control(rel.tolerance = 1e-13, maxiter = 100))
    sigma <- fit$scale
    jac <- diag(c(1, 1, 1, sigma))
    scores <- estfun(fit)
    scores[, 4] <- scores[, 4] / sigma
    write_model(label, name, FALSE, y, x, L, R, c(coef(fit), sigma), fit$loglik[2],
                jac %*% vcov(fit) %*% jac, scores, residuals(fit, type = "matrix")[, "dg"])
}
for (name in names(dists)) {
    label <- c(normal = "tobit", logistic = "tobit_logistic", extreme = "tobit_extreme")[name]
    survreg_model(label, name, d$Y, rep(0, nrow(d)), rep(NA, nrow(d)),
                  Surv(d$Y, d$Y > 0, type = "left"))
}
lower <- ifelse(d$YC <= d$LO, NA, d$YC)
upper <- ifelse(d$YC >= d$HI, NA, d$YC)
for (name in names(dists)) {
    label <- c(normal = "interval", logistic = "interval_logistic",
               extreme = "interval_extreme")[name]
    survreg_model(label, name, d$YC, d$LO, d$HI, Surv(lower, upper, type = "interval2"))
}

# ---- truncated at 0: the likelihood and its analytic gradient (d ln f / dt by distribution).
dlogf <- list(normal = function(t) -t, logistic = function(t) 1 - 2 * plogis(t),
              extreme = function(t) 1 - exp(t))
pos <- d[d$Y > 0, ]
xp <- cbind(1, pos$X1, pos$X2)
for (name in names(dists)) {
    g <- dists[[name]]
    observations <- function(th) {
        z <- as.vector(xp %*% th[1:3])
        s <- th[4]
        log(g$f((pos$Y - z) / s)) - log(s) - log(g$S((0 - z) / s))
    }
    negll <- function(th) if (th[4] <= 0) Inf else -sum(observations(th))
    # Per observation: the scores in b and sigma.
    scores <- function(th) {
        z <- as.vector(xp %*% th[1:3])
        s <- th[4]
        c <- (pos$Y - z) / s
        tl <- (0 - z) / s
        h <- g$f(tl) / g$S(tl)
        gz <- -dlogf[[name]](c) / s - h / s
        gs <- -dlogf[[name]](c) * c / s - 1 / s - h * tl / s
        cbind(xp * gz, gs)
    }
    neggrad <- function(th) -colSums(scores(th))
    start <- c(coef(lm(Y ~ X1 + X2, data = pos)), sd(pos$Y))
    theta <- optim(start, negll, neggrad, method = "BFGS",
                   control = list(reltol = 1e-16, maxit = 10000))$par
    steps <- list(eps = 1e-4, d = 1e-3, r = 4, v = 2)
    for (step in 1:4)
        theta <- theta - solve(jacobian(neggrad, theta, method.args = steps), neggrad(theta))
    label <- c(normal = "truncated", logistic = "truncated_logistic",
               extreme = "truncated_extreme")[name]
    stopifnot(max(abs(grad(negll, theta) - neggrad(theta))) < 1e-6)
    cat(sprintf("%-20s largest gradient element %.2g\n", label, max(abs(neggrad(theta)))))
    h <- jacobian(neggrad, theta, method.args = steps)
    z <- as.vector(xp %*% theta[1:3])
    # Without the truncation's share: the derivative of ln f((y - z) / sigma) in z.
    generalized <- -dlogf[[name]]((pos$Y - z) / theta[4]) / theta[4]
    write_model(label, name, TRUE, pos$Y, xp, rep(0, nrow(pos)), rep(NA, nrow(pos)), theta,
                -negll(theta), solve((h + t(h)) / 2), scores(theta), generalized)
}

# ---- the moment table: distribution, form, z, sigma, L, R (NA: no point)
cases <- list(
    list("normal", "left", 0.0, 1.0, 0.0, NA), list("normal", "left", 0.7, 1.3, -0.2, NA),
    list("normal", "right", -0.4, 0.8, NA, 0.5), list("normal", "both", 0.3, 1.1, -0.5, 1.9),
    list("normal", "truncated", 0.3, 1.1, -0.5, 1.9),
    list("normal", "truncated", -1.0, 0.9, 0.0, NA),
    list("logistic", "left", 0.7, 1.3, -0.2, NA), list("logistic", "right", -0.4, 0.8, NA, 0.5),
    list("logistic", "both", 0.3, 1.1, -0.5, 1.9),
    list("logistic", "truncated", 0.3, 1.1, -0.5, 1.9),
    list("logistic", "truncated", -1.0, 0.9, 0.0, NA),
    list("extreme", "left", 0.7, 1.3, -0.2, NA), list("extreme", "right", -0.4, 0.8, NA, 0.5),
    list("extreme", "both", 0.3, 1.1, -0.5, 1.9),
    list("extreme", "truncated", 0.3, 1.1, -0.5, 1.9),
    list("extreme", "truncated", -1.0, 0.9, 0.0, NA))
for (i in seq_along(cases)) {
    c <- cases[[i]]
    m <- moments(c[[1]], c[[2]] == "truncated", c[[3]], c[[4]], c[[5]], c[[6]])
    put(sprintf("moment_%s_%s_%d", c[[1]], c[[2]], i - 1),
        c(c[[3]], c[[4]], if (is.na(c[[5]])) -1e300 else c[[5]],
          if (is.na(c[[6]])) 1e300 else c[[6]], m))
}
points <- c(-30, -6, -1.5, 0, 0.4, 2.5, 6, 30)
put("partial_points", points)
for (name in names(dists)) {
    put(paste0(name, "_partial_mean"), vapply(points, function(c) partial(name, 1, -Inf, c), 0))
    put(paste0(name, "_partial_second"), vapply(points, function(c) partial(name, 2, -Inf, c), 0))
}
writeLines(out, "censored_reference.txt")
