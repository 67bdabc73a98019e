# nonlinear_reference.R: two nonlinear least-squares problems and R's solutions of them, for
# equation/nonlinear_estimation_test.cpp. Draws the data (fixed seed) and writes
# nonlinear_reference.txt: per problem the regressor, the dependent variable, the starting values
# the test gives the program, and R's estimates, standard errors, SSR and standard error of the
# regression, one name and its numbers per line.
#
# Made with R 4.2.2 (Debian's r-base-core): nls (Gauss-Newton) from the same starting values,
# asked for a relative-offset criterion of 1e-12 with warnOnly, so that it runs on until no step
# lowers the SSR in double precision: it stops there at an offset of 1.2e-8 (growth) and 5.0e-8
# (power), printed when the script runs, so that the estimates are within about 1e-8 of their
# standard errors of the minimum (7 digits or more, the test asks 6); the two step-factor
# warnings it prints say where it stopped. Standard errors s * sqrt(diag (J'J)^-1) with s^2 = SSR / (n - k), as summary.nls gives them.
# Rerun from this folder: Rscript nonlinear_reference.R
#
#   growth: y = c1 * exp(c2 * x), 30 observations, x = 0.25, 0.5, ..., 7.5
#   power:  y = c1 + c2 * x ^ c3, 25 observations, x = 0.5, 0.9, ..., 10.1
set.seed(20261213)
growth <- data.frame(x = 0.25 * (1:30))
growth$y <- 2.5 * exp(0.3 * growth$x) + rnorm(30, 0, 0.4)
power <- data.frame(x = 0.5 + 0.4 * (0:24))
power$y <- 1 + 2 * power$x^0.7 + rnorm(25, 0, 0.2)

problems <- list(
    growth = list(data = growth, formula = y ~ c1 * exp(c2 * x), start = c(c1 = 1, c2 = 0.1)),
    power = list(data = power, formula = y ~ c1 + c2 * x^c3, start = c(c1 = 0.5, c2 = 1.5, c3 = 1)))

out <- "# Made by nonlinear_reference.R; name and numbers per line."
put <- function(name, values) out <<- c(out, paste(name, paste(sprintf("%.17g", values), collapse = " ")))
for (name in names(problems)) {
    p <- problems[[name]]
    fit <- nls(p$formula, data = p$data, start = p$start,
               control = nls.control(maxiter = 200, tol = 1e-12, warnOnly = TRUE))
    s <- summary(fit)
    put(paste0(name, "_x"), p$data$x)
    put(paste0(name, "_y"), p$data$y)
    put(paste0(name, "_start"), p$start)
    put(paste0(name, "_coefficients"), coef(fit))
    put(paste0(name, "_se"), s$coefficients[, "Std. Error"])
    put(paste0(name, "_ssr"), deviance(fit))
    put(paste0(name, "_regression_se"), s$sigma)
    cat(name, ": convergence criterion", fit$convInfo$finTol, "\n")
}
writeLines(out, "nonlinear_reference.txt")
