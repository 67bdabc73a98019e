# ordered_count_reference.R: the reference numbers of the ordered choice and count model tests
# (equation/ordered_count_test.cpp and tests/equation/ordered_count.sh), computed by R from
# ordered_count_fixture.csv (500 observations of an ordered y in 0, 1, 2, y2 the same coded 1, 3,
# 7, a count yc, x1 and x2; drawn once by ldv_fixtures.py) and written to
# ordered_count_reference.txt, one name and its numbers per line.
#
# Made with R 4.2.2, MASS 7.3-58.2, ordinal 2022.11-16, sandwich 3.0-2, numDeriv 2016.8-1.1
# (Debian's r-base-core, r-cran-mass, r-cran-ordinal, r-cran-sandwich, r-cran-numderiv).
# Rerun from this folder: Rscript ordered_count_reference.R
#
# - Ordered models: ordinal::clm (probit, logit, cloglog = the extreme value F(x) = 1 -
#   exp(-exp(x))), its covariance from the analytic Hessian, the scores from sandwich::estfun
#   (outer product and sandwich), checked against MASS::polr; the generalized residuals
#   d ln P / d(x'b) are the slope scores over the regressor.
# - Poisson: glm; vcov (canonical link, so the observed information), sandwich::sandwich and
#   estfun, the quasipoisson dispersion as the GLM variance factor.
# - Negative binomial (variance mu (1 + eta^2 mu), SHAPE = ln eta^2 = -ln theta): MASS::glm.nb
#   for the estimates; the joint observed information of (b, SHAPE) and the per-observation
#   scores by numDeriv (Richardson extrapolation) of the log likelihood sum of dnbinom.
# - The quasi-likelihoods at the glm estimates of the matching family: exponential (Gamma with
#   log link; log likelihood sum of dexp), normal with variance V = 4 (gaussian with log link;
#   log likelihood sum of dnorm with sd 2), negative binomial with eta^2 = 2 fixed
#   (MASS::negative.binomial(theta = 1/2); sum of dnbinom). Their Hessians and scores by numDeriv
#   of those sums; the GLM variance factor from summary()$dispersion (Pearson's statistic over
#   n - k). The normal quasi-likelihood's Hessian and scores are taken without the factor 1/V
#   (the program's definition of that model), which leaves the sandwich as it is.
# - Statistics: logLik, AIC and BIC over n, the constant-only model of the same family as the
#   restricted one (for the negative binomial the constant-only Poisson model), pchisq, and the
#   least-squares rows of y - mu.
suppressPackageStartupMessages({
    library(MASS)
    library(ordinal)
    library(sandwich)
    library(numDeriv)
})

d <- read.csv("ordered_count_fixture.csv")
n <- nrow(d)
out <- c("# Made by ordered_count_reference.R from ordered_count_fixture.csv: the ordered and count",
         "# fits, their covariances and statistics.")
put <- function(name, values) {
    out <<- c(out, paste(name, paste(sprintf("%.17g", as.numeric(values)), collapse = " ")))
}
likelihood_rows <- function(prefix, logl, restricted, k, df) {
    put(paste0(prefix, "_logl"), logl)
    put(paste0(prefix, "_aic"), (2 * k - 2 * logl) / n)
    put(paste0(prefix, "_sc"), (k * log(n) - 2 * logl) / n)
    put(paste0(prefix, "_hq"), (2 * k * log(log(n)) - 2 * logl) / n)
    put(paste0(prefix, "_avg_logl"), logl / n)
    lr <- 2 * (logl - restricted)
    put(paste0(prefix, "_restricted_logl"), restricted)
    put(paste0(prefix, "_lr"), lr)
    put(paste0(prefix, "_pseudo_r2"), 1 - logl / restricted)
    put(paste0(prefix, "_lr_probability"), pchisq(lr, df, lower.tail = FALSE))
}
# Richardson extrapolation from relative steps of 5% (the Poisson Hessian and scores come out
# within 2e-9 and 4e-9 of the analytic ones, relative to the largest element).
richardson <- list(eps = 1e-4, d = 0.05, r = 6, v = 2)

# ---- ordered models: the program's coefficients are the slopes, then the limit points.
order <- c("x1", "x2", "0|1", "1|2")
restricted <- as.numeric(logLik(clm(factor(y) ~ 1, data = d)))
for (m in list(c("probit", "probit", "probit"), c("logit", "logit", "logistic"),
               c("extreme", "cloglog", "cloglog"))) {
    fit <- clm(factor(y) ~ x1 + x2, data = d, link = m[2],
               control = clm.control(gradTol = 1e-13, relTol = 1e-15))
    theta <- c(fit$beta, fit$alpha)
    check <- polr(factor(y) ~ x1 + x2, data = d, method = m[3],
                  control = list(reltol = 1e-15, maxit = 1000))
    stopifnot(max(abs(c(coef(check), check$zeta) - theta)) < 1e-5)
    hessian <- vcov(fit)[order, order]
    scores <- estfun(fit)[, order]
    outer <- crossprod(scores)
    key <- paste0("ordered_", m[1])
    put(paste0(key, "_coefficients"), theta)
    put(paste0(key, "_cov_hessian"), hessian)
    put(paste0(key, "_cov_outer"), solve(outer))
    put(paste0(key, "_cov_sandwich"), hessian %*% outer %*% hessian)
    likelihood_rows(key, as.numeric(logLik(fit)), restricted, 4, 2)
    # d ln P / d z with z = b1 x1 + b2 x2: the x1 score over x1 (clm's slopes enter as -x'b in
    # F(theta_j - x'b), and its scores are those of ln P).
    generalized <- scores[, "x1"] / d$x1
    put(paste0(key, "_generalized_ssr"), sum(generalized^2))
}
put("ordered_counts", as.vector(table(d$y)))
put("ordered_restricted_logl", restricted)

# ---- count models
y <- d$yc
x <- cbind(1, d$x1, d$x2)
put("count_mean_dependent", mean(y))
put("count_sd_dependent", sd(y))
tss <- sum((y - mean(y))^2)
put("count_ls_start", coef(lm(log(yc + 0.5) ~ x1 + x2, data = d)))
control <- glm.control(epsilon = 1e-15, maxit = 200)

# Writes one count model: theta the estimates, loglik(theta) a vector of the observations' log
# likelihoods, factor the GLM variance factor (or NA), restricted the constant-only log
# likelihood, df the test's degrees of freedom; scale multiplies the Hessian and the scores;
# covariance and scores: analytic ones where the peer has them.
count_model <- function(name, theta, loglik, factor, restricted, df, scale = 1,
                        covariance = NULL, scores = NULL) {
    k <- length(theta)
    total <- function(t) sum(loglik(t))
    # The estimates are the maximum: the gradient is nil to rounding.
    gradient <- grad(total, theta, method.args = richardson)
    cat(sprintf("%-14s largest gradient element %.2g\n", name, max(abs(gradient))))
    hessian <- if (is.null(covariance))
        solve(-scale * hessian(total, theta, method.args = richardson)) else covariance
    if (is.null(scores))
        scores <- scale * jacobian(loglik, theta, method.args = richardson)
    outer <- crossprod(scores)
    prefix <- paste0("count_", name)
    put(paste0(prefix, "_coefficients"), theta)
    put(paste0(prefix, "_cov_hessian"), hessian)
    put(paste0(prefix, "_cov_outer"), solve(outer))
    put(paste0(prefix, "_cov_sandwich"), hessian %*% outer %*% hessian)
    if (!is.na(factor)) {
        put(paste0(prefix, "_glm_factor"), factor)
        put(paste0(prefix, "_cov_glm"), factor * hessian)
    }
    mu <- as.vector(exp(x %*% theta[1:3]))
    ssr <- sum((y - mu)^2)
    put(paste0(prefix, "_ssr"), ssr)
    put(paste0(prefix, "_se_regression"), sqrt(ssr / (n - k)))
    put(paste0(prefix, "_r2"), 1 - ssr / tss)
    likelihood_rows(prefix, total(theta), restricted, k, df)
}

# glm's covariance, working weights and dispersion are those of the iteration before the last;
# one more pass from the estimates makes them those of the estimates.
refit <- function(fit) update(fit, start = coef(fit))
poissonfit <- refit(glm(yc ~ x1 + x2, family = poisson, data = d, control = control))
poisson0 <- glm(yc ~ 1, family = poisson, data = d, control = control)
quasi <- refit(glm(yc ~ x1 + x2, family = quasipoisson, data = d, control = control))
poissonLoglik <- function(b) dpois(y, as.vector(exp(x %*% b)), log = TRUE)
# The numerical derivatives against the analytic ones here.
stopifnot(max(abs(vcov(poissonfit) - solve(-hessian(function(b) sum(poissonLoglik(b)),
    coef(poissonfit), method.args = richardson)))) < 2e-9 * max(abs(vcov(poissonfit))))
stopifnot(max(abs(estfun(poissonfit) - jacobian(poissonLoglik, coef(poissonfit),
    method.args = richardson))) < 4e-9 * max(abs(estfun(poissonfit))))
count_model("poisson", coef(poissonfit), poissonLoglik, summary(quasi)$dispersion,
            as.numeric(logLik(poisson0)), 2, covariance = vcov(poissonfit),
            scores = estfun(poissonfit))
stopifnot(max(abs(sandwich(poissonfit) - vcov(poissonfit) %*% crossprod(estfun(poissonfit)) %*%
                  vcov(poissonfit))) < 1e-15)

nb <- glm.nb(yc ~ x1 + x2, data = d, control = glm.control(epsilon = 1e-15, maxit = 200))
count_model("negbin", c(coef(nb), -log(nb$theta)),
            function(t) dnbinom(y, size = exp(-t[4]), mu = as.vector(exp(x %*% t[1:3])),
                                log = TRUE),
            NA, as.numeric(logLik(poisson0)), 3)

gammafit <- refit(refit(glm(yc ~ x1 + x2, family = quasi(link = "log", variance = "mu^2"),
                            data = d, control = control, start = coef(poissonfit))))
gamma0 <- glm(yc ~ 1, family = quasi(link = "log", variance = "mu^2"), data = d, control = control)
exponential <- function(b) dexp(y, rate = 1 / as.vector(exp(x %*% b)), log = TRUE)
count_model("exponential", coef(gammafit), exponential, summary(gammafit)$dispersion,
            sum(exponential(c(coef(gamma0), 0, 0))), 2)

normalfit <- refit(refit(glm(yc ~ x1 + x2, family = gaussian(link = "log"), data = d,
                             control = control, start = coef(poissonfit))))
normal0 <- glm(yc ~ 1, family = gaussian(link = "log"), data = d, control = control,
               start = log(mean(y)))
normal4 <- function(b) dnorm(y, as.vector(exp(x %*% b)), sd = 2, log = TRUE)
# Pearson's statistic with the variance V = 4 over n - k.
count_model("normal4", coef(normalfit), normal4, summary(normalfit)$dispersion / 4,
            sum(normal4(c(coef(normal0), 0, 0))), 2, scale = 4)

fixedfit <- refit(refit(glm(yc ~ x1 + x2, family = negative.binomial(theta = 0.5), data = d,
                            control = control)))
fixed0 <- glm(yc ~ 1, family = negative.binomial(theta = 0.5), data = d, control = control)
negbin2 <- function(b) dnbinom(y, size = 0.5, mu = as.vector(exp(x %*% b)), log = TRUE)
count_model("negbinfixed2", coef(fixedfit), negbin2, summary(fixedfit)$dispersion,
            sum(negbin2(c(coef(fixed0), 0, 0))), 2)

put("count_poisson_constant_only", coef(poisson0))
writeLines(out, "ordered_count_reference.txt")
