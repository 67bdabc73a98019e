# The negative binomial count model (NB2) on two real data sets of R's AER package, made by R
# 4.2.2 with AER 1.2-10 and MASS 7.3-58.2:
#   DoctorVisits (5190 rows): visits on C, female, age, agesq = age^2, income, illness,
#     reduced, health, private, freepoor, freerepat, nchronic, lchronic;
#   RecreationDemand (659 rows): trips on C, quality, ski, income, userfee, costc, costs, costh
#     (AER's `trips ~ .`).
# The factors become 0/1 dummies ("yes" or "female" = 1) named without AER's level suffix.
# Rerun in this folder with `Rscript count_negbin_reference.R`; it writes
# count_doctorvisits.csv, count_recreation.csv (write.csv) and count_negbin_reference.txt.
#
# Parametrisation: Var(y) = mu + eta^2 mu^2 with mu = exp(x'b); glm.nb's theta is 1 / eta^2,
# and the coefficient SHAPE is s = ln(eta^2) = -ln(theta). MASS::glm.nb gives the start; the
# script then finishes the maximum with Newton steps on the joint log likelihood in (b, s),
# whose value is R's own dnbinom and whose gradient and Hessian are the textbook derivatives in
# (b, theta) carried to s by the chain rule (theta = exp(-s)). Both are checked against
# central differences (of dnbinom for the gradient, of the gradient for the Hessian) and the
# largest relative differences are printed. The covariance is the inverse of the negative
# Hessian of the joint log likelihood at the maximum (the joint observed information); glm.nb's
# own vcov holds theta fixed and is not that.
#
# Lines of the text file: <case>_<what> followed by the numbers (coefficients in the order of
# the regressors above, SHAPE last; the covariance row by row, k x k).
suppressPackageStartupMessages({
    library(MASS)
    library(AER)
})

nbLogLik <- function(par, X, y) {
    k <- ncol(X)
    mu <- exp(drop(X %*% par[1:k]))
    sum(dnbinom(y, size = exp(-par[k + 1]), mu = mu, log = TRUE))
}

# Gradient and Hessian in (b, theta), then in (b, s) with theta = exp(-s):
# dl/ds = -theta dl/dtheta, d2l/ds2 = theta^2 d2l/dtheta2 + theta dl/dtheta,
# d2l/db ds = -theta d2l/db dtheta.
nbDerivatives <- function(par, X, y) {
    k <- ncol(X)
    mu <- exp(drop(X %*% par[1:k]))
    th <- exp(-par[k + 1])
    gb <- drop(crossprod(X, (y - mu) * th / (th + mu)))
    gth <- sum(digamma(y + th) - digamma(th) + log(th) + 1 - log(th + mu) - (y + th) / (th + mu))
    hbb <- -crossprod(X, X * (mu * th * (y + th) / (th + mu)^2))
    hbth <- drop(crossprod(X, (y - mu) * mu / (th + mu)^2))
    hthth <- sum(trigamma(y + th) - trigamma(th) + 1 / th - 2 / (th + mu) + (y + th) / (th + mu)^2)
    g <- c(gb, -th * gth)
    H <- matrix(0, k + 1, k + 1)
    H[1:k, 1:k] <- hbb
    H[1:k, k + 1] <- H[k + 1, 1:k] <- -th * hbth
    H[k + 1, k + 1] <- th^2 * hthth + th * gth
    list(gradient = g, hessian = H)
}

checkDerivatives <- function(par, X, y) {
    d <- nbDerivatives(par, X, y)
    m <- length(par)
    ng <- numeric(m)
    nh <- matrix(0, m, m)
    for (i in 1:m) {
        h <- 1e-6 * max(1, abs(par[i]))
        e <- replace(numeric(m), i, h)
        ng[i] <- (nbLogLik(par + e, X, y) - nbLogLik(par - e, X, y)) / (2 * h)
        nh[, i] <- (nbDerivatives(par + e, X, y)$gradient -
                    nbDerivatives(par - e, X, y)$gradient) / (2 * h)
    }
    c(gradient = max(abs(ng - d$gradient)) / max(1, max(abs(d$gradient))),
      hessian = max(abs(nh - d$hessian) / pmax(abs(d$hessian), 1)))
}

fitCase <- function(label, formula, data, X, y, con) {
    fit <- glm.nb(formula, data = data, control = glm.control(epsilon = 1e-14, maxit = 100))
    par <- c(coef(fit), -log(fit$theta))
    start <- nbLogLik(par, X, y)
    for (i in 1:20) {
        d <- nbDerivatives(par, X, y)
        step <- solve(-d$hessian, d$gradient)
        par <- par + step
        if (max(abs(step) / pmax(abs(par), 1)) < 1e-10) break
    }
    d <- nbDerivatives(par, X, y)
    logl <- nbLogLik(par, X, y)
    check <- checkDerivatives(par, X, y)
    cat(sprintf("%s: glm.nb logLik %.10f (%s), after %d Newton steps %.10f, |gradient| %.2e\n",
                label, as.numeric(logLik(fit)), format(start, digits = 16), i, logl,
                max(abs(d$gradient))))
    cat(sprintf("%s: analytic against differenced: gradient %.2e, Hessian %.2e (relative)\n",
                label, check[1], check[2]))
    covariance <- solve(-d$hessian)
    line <- function(what, values) {
        writeLines(paste(c(paste0(label, "_", what), sprintf("%.17g", values)), collapse = " "), con)
    }
    line("coefficients", par)
    line("logl", logl)
    line("theta", exp(-par[length(par)]))
    line("gradient", d$gradient)
    line("covariance", t(covariance))
    line("standard_errors", sqrt(diag(covariance)))
    line("observations", length(y))
    # The figures of an estimation table: z = b / se with its two-sided
    # normal probability; the least-squares statistics of the residuals
    # y - mu; the information criteria -2 (logl - penalty) / n; the test
    # against the constant-only Poisson model (R's glm), with k - 1 degrees
    # of freedom, and McFadden's index 1 - logl / restricted logl.
    n <- length(y)
    k <- length(par)
    se <- sqrt(diag(covariance))
    line("z", par / se)
    line("z_probability", 2 * pnorm(-abs(par / se)))
    e <- y - exp(drop(X %*% par[1:(k - 1)]))
    ssr <- sum(e^2)
    tss <- sum((y - mean(y))^2)
    line("r_squared", 1 - ssr / tss)
    line("adjusted_r_squared", 1 - (ssr / tss) * (n - 1) / (n - k))
    line("se_regression", sqrt(ssr / (n - k)))
    line("ssr", ssr)
    line("mean_dependent", mean(y))
    line("sd_dependent", sd(y))
    line("aic", (-2 * logl + 2 * k) / n)
    line("schwarz", (-2 * logl + k * log(n)) / n)
    line("hannan_quinn", (-2 * logl + 2 * k * log(log(n))) / n)
    restricted <- as.numeric(logLik(glm(y ~ 1, family = poisson)))
    line("restricted_logl", restricted)
    line("avg_logl", logl / n)
    line("lr", 2 * (logl - restricted))
    line("lr_probability", pchisq(2 * (logl - restricted), k - 1, lower.tail = FALSE))
    line("lr_index", 1 - logl / restricted)
}

con <- file("count_negbin_reference.txt", "w")
writeLines(c(
    "# Made by count_negbin_reference.R (R 4.2.2, AER 1.2-10, MASS 7.3-58.2): MASS::glm.nb",
    "# finished by Newton steps on the joint log likelihood in (b, SHAPE = -ln(theta)); the",
    "# covariance is the inverse negative Hessian of that likelihood. Coefficients in the order",
    "# of the CSV's regressors after C, SHAPE last; the covariance row by row."), con)

data("DoctorVisits", package = "AER")
dv <- data.frame(
    visits = DoctorVisits$visits,
    female = as.numeric(DoctorVisits$gender == "female"),
    age = DoctorVisits$age,
    agesq = DoctorVisits$age^2,
    income = DoctorVisits$income,
    illness = DoctorVisits$illness,
    reduced = DoctorVisits$reduced,
    health = DoctorVisits$health,
    private = as.numeric(DoctorVisits$private == "yes"),
    freepoor = as.numeric(DoctorVisits$freepoor == "yes"),
    freerepat = as.numeric(DoctorVisits$freerepat == "yes"),
    nchronic = as.numeric(DoctorVisits$nchronic == "yes"),
    lchronic = as.numeric(DoctorVisits$lchronic == "yes"))
write.csv(dv, "count_doctorvisits.csv", row.names = FALSE)
dv <- read.csv("count_doctorvisits.csv") # the numbers exactly as the tests read them
fdv <- visits ~ female + age + agesq + income + illness + reduced + health + private +
    freepoor + freerepat + nchronic + lchronic
fitCase("doctorvisits", fdv, dv, model.matrix(fdv, dv), dv$visits, con)

data("RecreationDemand", package = "AER")
rd <- data.frame(
    trips = RecreationDemand$trips,
    quality = RecreationDemand$quality,
    ski = as.numeric(RecreationDemand$ski == "yes"),
    income = RecreationDemand$income,
    userfee = as.numeric(RecreationDemand$userfee == "yes"),
    costc = RecreationDemand$costC,
    costs = RecreationDemand$costS,
    costh = RecreationDemand$costH)
write.csv(rd, "count_recreation.csv", row.names = FALSE)
rd <- read.csv("count_recreation.csv")
frd <- trips ~ quality + ski + income + userfee + costc + costs + costh
fitCase("recreation", frd, rd, model.matrix(frd, rd), rd$trips, con)
close(con)
