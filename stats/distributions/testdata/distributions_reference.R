# distributions_reference.R: R's maximum-likelihood fits of the fitted-distribution tests, on
# precip (R's precip, 70 U.S. cities) and the Nile flows (R's Nile, 100 years).
# Writes ml_reference.csv (case,name,value); the tests read it.
#
# Each fit starts from MASS::fitdistr (Weibull, gamma, chi-square, logistic) or stats4::mle
# (the Gumbel largest and smallest extreme values, whose closed-form densities are written
# below), and is finished by Newton steps on the summed log density, whose gradient and Hessian
# R's deriv3 differentiates symbolically; the fit stops when a step moves no parameter by more
# than 1e-15 of its size. Standard errors are the square roots of the diagonal of the inverse
# of minus the Hessian at the root (the observed information). Each log likelihood is R's own:
# sum(dweibull(..., log = TRUE)) and the like, checked against the expression's.
# Parametrisations: Weibull scale s and shape a (location 0); gamma scale s and shape r; the
# chi-square's degrees of freedom nu; logistic location mu and scale s; extreme values location
# m and scale s, f = exp(-z - exp(-z)) / s (largest) and exp(z - exp(z)) / s (smallest),
# z = (x - m) / s.
# Made with R 4.2.2 and MASS 7.3-58.2 (Debian r-base-core, r-cran-mass).
# Run from this folder: Rscript distributions_reference.R
suppressMessages({ library(MASS); library(stats4) })
precip <- read.csv("precip.csv")$precip
nile <- read.csv("nile.csv")$nile
out <- data.frame(case = character(), name = character(), value = numeric())
put <- function(case, name, value) out[nrow(out) + 1, ] <<- list(case, name, value)

# Newton steps from start on sum over x of the log density expression in the named parameters.
newton <- function(expression, x, start) {
    names <- names(start)
    d <- deriv3(expression, names, function.arg = c(names, "x"))
    p <- start
    for (step in 1:100) {
        v <- do.call(d, c(as.list(p), list(x = x)))
        g <- colSums(attr(v, "gradient"))
        h <- apply(attr(v, "hessian"), c(2, 3), sum)
        move <- solve(h, g)
        p <- p - move
        if (all(abs(move) <= 1e-15 * abs(p))) break
    }
    v <- do.call(d, c(as.list(p), list(x = x)))
    h <- matrix(apply(attr(v, "hessian"), c(2, 3), sum), length(p))
    list(estimate = p, se = sqrt(diag(solve(-h))), loglik = sum(v))
}

fit <- function(case, expression, x, start, names, density_loglik) {
    r <- newton(expression, x, start)
    stopifnot(abs(r$loglik - density_loglik(r$estimate)) < 1e-10 * abs(r$loglik))
    for (k in seq_along(names)) {
        put(case, names[k], r$estimate[k])
        put(case, paste0("se_", names[k]), r$se[k])
    }
    put(case, "loglik", density_loglik(r$estimate))
}

start <- fitdistr(precip, "weibull")$estimate
fit("precip_weibull", ~ log(a / s) + (a - 1) * log(x / s) - (x / s)^a, precip,
    c(s = start[["scale"]], a = start[["shape"]]), c("scale", "shape"),
    function(p) sum(dweibull(precip, p[["a"]], p[["s"]], log = TRUE)))
start <- suppressWarnings(fitdistr(precip, "gamma", start = list(shape = 4, rate = 0.1)))$estimate
fit("precip_gamma", ~ (r - 1) * log(x) - x / s - r * log(s) - lgamma(r), precip,
    c(s = 1 / start[["rate"]], r = start[["shape"]]), c("scale", "shape"),
    function(p) sum(dgamma(precip, p[["r"]], scale = p[["s"]], log = TRUE)))
start <- suppressWarnings(fitdistr(precip, "chi-squared", start = list(df = 30),
                                   method = "BFGS"))$estimate
fit("precip_chisq", ~ (nu / 2 - 1) * log(x) - x / 2 - nu / 2 * log(2) - lgamma(nu / 2), precip,
    c(nu = start[["df"]]), "nu", function(p) sum(dchisq(precip, p[["nu"]], log = TRUE)))
start <- fitdistr(nile, "logistic")$estimate
fit("nile_logistic", ~ -(x - mu) / s - log(s) - 2 * log(1 + exp(-(x - mu) / s)), nile,
    c(mu = start[["location"]], s = start[["scale"]]), c("mu", "s"),
    function(p) sum(dlogis(nile, p[["mu"]], p[["s"]], log = TRUE)))

gumbel <- function(x, m, s, largest) {
    z <- (x - m) / s
    if (largest) -z - exp(-z) - log(s) else z - exp(z) - log(s)
}
for (largest in c(TRUE, FALSE)) {
    case <- if (largest) "nile_extreme_max" else "nile_extreme_min"
    m0 <- if (largest) mean(nile) - 0.5772 * sd(nile) * sqrt(6) / pi
          else mean(nile) + 0.5772 * sd(nile) * sqrt(6) / pi
    start <- coef(mle(function(m, s) -sum(gumbel(nile, m, s, largest)),
                      start = list(m = m0, s = sd(nile) * sqrt(6) / pi), method = "BFGS"))
    expression <- if (largest) ~ -(x - m) / s - exp(-(x - m) / s) - log(s)
                  else ~ (x - m) / s - exp((x - m) / s) - log(s)
    fit(case, expression, nile, start, c("m", "s"),
        function(p) sum(gumbel(nile, p[["m"]], p[["s"]], largest)))
}

# The Weibull with its scale held at 40: the shape alone.
r <- newton(~ log(a / 40) + (a - 1) * log(x / 40) - (x / 40)^a, precip,
            c(a = fitdistr(precip, "weibull")$estimate[["shape"]]))
put("precip_weibull_scale40", "shape", r$estimate[["a"]])
put("precip_weibull_scale40", "se_shape", r$se)
put("precip_weibull_scale40", "loglik", sum(dweibull(precip, r$estimate[["a"]], 40, log = TRUE)))
put("nile_normal_900_170", "loglik", sum(dnorm(nile, 900, 170, log = TRUE)))
write.csv(transform(out, value = sprintf("%.17g", value)), "ml_reference.csv",
          row.names = FALSE, quote = FALSE)
