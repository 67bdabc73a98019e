# Checks the numbers of ordered_count_reference.txt with R's own estimators, where R is
# installed (the tests never run it): MASS::polr for the ordered models (zeta, beta, logLik),
# ordinal::clm for their covariance from the analytic Hessian, glm for the Poisson and the
# quasi-likelihood fits, MASS::glm.nb and MASS::negative.binomial for the negative binomial.
# Usage: Rscript ordered_count_reference.R (in this folder). Prints the largest relative
# difference of each group; each should be below 1e-6.
suppressPackageStartupMessages({
    library(MASS)
    library(ordinal)
    library(sandwich)
})

ref <- local({
    lines <- readLines("ordered_count_reference.txt")
    lines <- lines[!startsWith(lines, "#")]
    parts <- strsplit(lines, " ")
    values <- lapply(parts, function(p) as.numeric(p[-1]))
    names(values) <- vapply(parts, function(p) p[1], "")
    values
})
d <- read.csv("ordered_count_fixture.csv")
n <- nrow(d)
worst <- function(label, got, want) {
    cat(sprintf("%-40s %.3g\n", label, max(abs(got - want) / pmax(abs(want), 1e-12))))
}

# Ordered models: the program's coefficients are beta then zeta.
for (m in list(c("probit", "probit"), c("logit", "logistic"), c("extreme", "cloglog"))) {
    fit <- polr(factor(y) ~ x1 + x2, data = d, method = m[2], Hess = TRUE,
                control = list(reltol = 1e-14))
    key <- paste0("ordered_", m[1])
    worst(paste(key, "coefficients"), c(coef(fit), fit$zeta), ref[[paste0(key, "_coefficients")]])
    worst(paste(key, "logl"), as.numeric(logLik(fit)), ref[[paste0(key, "_logl")]])
    link <- c(probit = "probit", logistic = "logit", cloglog = "cloglog")[m[2]]
    clmfit <- clm(factor(y) ~ x1 + x2, data = d, link = link,
                  control = clm.control(gradTol = 1e-12))
    # clm orders the parameters as thresholds then slopes.
    v <- vcov(clmfit)[c("x1", "x2", "0|1", "1|2"), c("x1", "x2", "0|1", "1|2")]
    worst(paste(key, "covariance"), as.vector(v), ref[[paste0(key, "_cov_hessian")]])
}
restricted <- sum(table(d$y) * log(table(d$y) / n))
worst("ordered restricted logl", restricted, ref$ordered_restricted_logl)

# Poisson and its covariance forms.
pois <- glm(yc ~ x1 + x2, family = poisson, data = d, control = glm.control(epsilon = 1e-14))
worst("poisson coefficients", coef(pois), ref$count_poisson_coefficients)
worst("poisson covariance", as.vector(vcov(pois)), ref$count_poisson_cov_hessian)
worst("poisson logl", as.numeric(logLik(pois)), ref$count_poisson_logl)
worst("poisson sandwich", as.vector(sandwich(pois)), ref$count_poisson_cov_sandwich)
qp <- glm(yc ~ x1 + x2, family = quasipoisson, data = d, control = glm.control(epsilon = 1e-14))
worst("poisson Pearson factor", summary(qp)$dispersion, ref$count_poisson_glm_factor)

# Negative binomial: SHAPE = -ln(theta).
nb <- glm.nb(yc ~ x1 + x2, data = d, control = glm.control(epsilon = 1e-14, maxit = 100))
worst("negbin coefficients", c(coef(nb), -log(nb$theta)), ref$count_negbin_coefficients)
worst("negbin logl", as.numeric(logLik(nb)), ref$count_negbin_logl)

# Quasi-likelihoods.
ex <- glm(yc ~ x1 + x2, family = Gamma(link = "log"), data = d,
          start = ref$count_ls_start, control = glm.control(epsilon = 1e-14, maxit = 100))
worst("exponential coefficients", coef(ex), ref$count_exponential_coefficients)
no <- glm(yc ~ x1 + x2, family = gaussian(link = "log"), data = d,
          start = ref$count_ls_start, control = glm.control(epsilon = 1e-14, maxit = 100))
worst("normal coefficients", coef(no), ref$count_normal4_coefficients)
nf <- glm(yc ~ x1 + x2, family = negative.binomial(theta = 0.5), data = d,
          control = glm.control(epsilon = 1e-14, maxit = 100))
worst("negbin eta^2 = 2 coefficients", coef(nf), ref$count_negbinfixed2_coefficients)
