# binary_reference.R: the reference numbers of the binary choice tests (equation/binary_choice_test.cpp
# and tests/equation/binary_choice.sh), computed by R from binary_fixture.csv (400 observations of y,
# x1 and x2; drawn once by ldv_fixtures.py) and written to binary_reference.txt, one name and its
# numbers per line.
#
# Made with R 4.2.2, ordinal 2022.11-16, sandwich 3.0-2 (Debian's r-base-core, r-cran-ordinal,
# r-cran-sandwich). Rerun from this folder: Rscript binary_reference.R
#
# - Estimates: glm with the logit and probit links; the extreme value model, P(y = 1) =
#   exp(-exp(-x'b)), as a complementary log-log glm of 1 - y with b negated.
# - The covariance from the analytic observed Hessian: ordinal::clm of the two outcomes with the
#   same link (its threshold is minus the constant); glm's own vcov uses the expected
#   information, which differs from the observed one for probit and extreme value.
# - The outer product of the gradients from sandwich::estfun(glm), the Huber/White sandwich from
#   the two, the GLM variance factor summary(quasibinomial)$dispersion (Pearson's statistic over
#   n - k) times the Hessian covariance.
# - The statistics from logLik, AIC and BIC over n, the constant-only glm (the restricted log
#   likelihood), pchisq, and the residuals y - p.
suppressPackageStartupMessages({
    library(ordinal)
    library(sandwich)
})

d <- read.csv("binary_fixture.csv")
n <- nrow(d)
k <- 3
out <- c("# Made by binary_reference.R from binary_fixture.csv: the logit, probit and extreme value",
         "# fits, their covariances and statistics.")
put <- function(name, values) {
    out <<- c(out, paste(name, paste(sprintf("%.17g", as.numeric(values)), collapse = " ")))
}
control <- glm.control(epsilon = 1e-15, maxit = 100)

models <- list(logit = "logit", probit = "probit", extreme = "cloglog")
for (name in names(models)) {
    link <- models[[name]]
    if (name == "extreme") {
        fit <- glm(I(1 - y) ~ x1 + x2, family = binomial(link = "cloglog"), data = d,
                   control = control)
        b <- -coef(fit)
        p <- 1 - fitted(fit)
        scores <- -estfun(fit)
        quasi <- glm(I(1 - y) ~ x1 + x2, family = quasibinomial(link = "cloglog"), data = d,
                     control = control)
    } else {
        fit <- glm(y ~ x1 + x2, family = binomial(link = link), data = d, control = control)
        b <- coef(fit)
        p <- fitted(fit)
        scores <- estfun(fit)
        quasi <- glm(y ~ x1 + x2, family = quasibinomial(link = link), data = d,
                     control = control)
    }
    # clm: P(y = 0) = F(theta - x1 b1 - x2 b2), so P(y = 1) = 1 - F(theta - ...) is the model
    # with constant -theta (for cloglog 1 - F(t) = exp(-exp(t)), the extreme value model).
    cfit <- clm(factor(y) ~ x1 + x2, data = d, link = link,
                control = clm.control(gradTol = 1e-12, relTol = 1e-14))
    cb <- c(-cfit$alpha, cfit$beta)
    stopifnot(max(abs(cb - b)) < 1e-7)
    j <- diag(c(-1, 1, 1))
    hessian <- j %*% vcov(cfit)[c("0|1", "x1", "x2"), c("0|1", "x1", "x2")] %*% j
    outer <- crossprod(scores)
    factor <- summary(quasi)$dispersion
    put(paste0(name, "_coefficients"), b)
    put(paste0(name, "_cov_hessian"), hessian)
    put(paste0(name, "_cov_outer"), solve(outer))
    put(paste0(name, "_cov_sandwich"), hessian %*% outer %*% hessian)
    put(paste0(name, "_cov_glm"), factor * hessian)
    put(paste0(name, "_glm_factor"), factor)
    logl <- as.numeric(logLik(fit))
    restricted <- as.numeric(logLik(glm(y ~ 1, family = binomial, data = d)))
    lr <- 2 * (logl - restricted)
    put(paste0(name, "_logl"), logl)
    put(paste0(name, "_restricted_logl"), restricted)
    put(paste0(name, "_lr"), lr)
    put(paste0(name, "_mcfadden"), 1 - logl / restricted)
    put(paste0(name, "_lr_probability"), pchisq(lr, 2, lower.tail = FALSE))
    put(paste0(name, "_aic"), AIC(fit) / n)
    put(paste0(name, "_sc"), BIC(fit) / n)
    put(paste0(name, "_hq"), AIC(fit, k = 2 * log(log(n))) / n)
    put(paste0(name, "_avg_logl"), logl / n)
    put(paste0(name, "_mean_dependent"), mean(d$y))
    put(paste0(name, "_sd_dependent"), sd(d$y))
    ssr <- sum((d$y - p)^2)
    put(paste0(name, "_ssr"), ssr)
    put(paste0(name, "_se_regression"), sqrt(ssr / (n - k)))
    put(paste0(name, "_counts"), c(sum(d$y == 0), sum(d$y == 1), n))
}
writeLines(out, "binary_reference.txt")
