# Checks the numbers of binary_reference.txt with R's glm and the sandwich package, for
# those who have R (the tests never run it; binary_reference.py makes the file here).
#   Rscript binary_reference.R      (in this folder)
# Prints each reference number beside R's and stops with an error when one differs by more
# than 1e-6 relative.
library(sandwich)

data <- read.csv("binary_fixture.csv")
reference <- list()
for (line in readLines("binary_reference.txt")) {
    if (startsWith(line, "#") || nchar(line) == 0) next
    words <- strsplit(line, " ")[[1]]
    reference[[words[1]]] <- as.numeric(words[-1])
}

check <- function(name, value) {
    expected <- reference[[name]]
    value <- as.numeric(value)
    difference <- max(abs(value - expected) / pmax(abs(expected), 1e-300))
    cat(sprintf("%-28s %s\n", name, format(difference, digits = 3)))
    if (difference > 1e-6) stop(paste(name, "differs"))
}

# Everything the statistics rows hold, from a fitted model and its log likelihood.
statistics <- function(name, fit, fitted) {
    n <- nrow(data); k <- 3
    logl <- as.numeric(logLik(fit))
    n1 <- sum(data$y); n0 <- n - n1
    restricted <- n1 * log(n1 / n) + n0 * log(n0 / n)
    lr <- -2 * (restricted - logl)
    check(paste0(name, "_logl"), logl)
    check(paste0(name, "_restricted_logl"), restricted)
    check(paste0(name, "_lr"), lr)
    check(paste0(name, "_mcfadden"), 1 - logl / restricted)
    check(paste0(name, "_lr_probability"), pchisq(lr, 2, lower.tail = FALSE))
    check(paste0(name, "_aic"), (2 * k - 2 * logl) / n)
    check(paste0(name, "_sc"), (k * log(n) - 2 * logl) / n)
    check(paste0(name, "_hq"), (2 * k * log(log(n)) - 2 * logl) / n)
    check(paste0(name, "_avg_logl"), logl / n)
    check(paste0(name, "_ssr"), sum((data$y - fitted)^2))
    check(paste0(name, "_se_regression"), sqrt(sum((data$y - fitted)^2) / (n - k)))
}

control <- glm.control(epsilon = 1e-14, maxit = 100)

# Logit: canonical link, so vcov (expected information) is the inverse negative Hessian.
logit <- glm(y ~ x1 + x2, family = binomial(link = "logit"), data = data, control = control)
check("logit_coefficients", coef(logit))
check("logit_cov_hessian", vcov(logit))
check("logit_cov_sandwich", sandwich(logit))
check("logit_cov_outer", solve(crossprod(estfun(logit))))
quasi <- glm(y ~ x1 + x2, family = quasibinomial(link = "logit"), data = data,
             control = control)
check("logit_glm_factor", summary(quasi)$dispersion)
check("logit_cov_glm", vcov(quasi))
statistics("logit", logit, fitted(logit))

# Probit: glm's vcov uses the expected information, so the observed one is formed here.
probit <- glm(y ~ x1 + x2, family = binomial(link = "probit"), data = data, control = control)
check("probit_coefficients", coef(probit))
x <- model.matrix(probit)
z <- as.vector(x %*% coef(probit))
p <- pnorm(z); d <- dnorm(z)
second <- ifelse(data$y == 1, -z * d / p - (d / p)^2, z * d / (1 - p) - (d / (1 - p))^2)
negativeHessian <- -crossprod(x * second, x)
check("probit_cov_hessian", solve(negativeHessian))
scores <- x * ifelse(data$y == 1, d / p, -d / (1 - p))
check("probit_cov_outer", solve(crossprod(scores)))
check("probit_cov_sandwich", solve(negativeHessian) %*% crossprod(scores) %*% solve(negativeHessian))
statistics("probit", probit, p)

# Extreme value: P(y = 1) = exp(-exp(-z)) is a cloglog model of 1 - y with b negated.
extreme <- glm(I(1 - y) ~ x1 + x2, family = binomial(link = "cloglog"), data = data,
               control = control)
check("extreme_coefficients", -coef(extreme))
statistics("extreme", extreme, 1 - fitted(extreme))
cat("all reference numbers agree\n")
