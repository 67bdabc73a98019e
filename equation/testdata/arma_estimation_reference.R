# arma_estimation_reference.R: reference estimates of the ARMA estimation tests
# (equation/arma_estimation_test.cpp) from R's conditional-sum-of-squares ARMA objective.
# Made with R 4.2.2 (Debian r-base-core, stats); rerun in this folder with
#   Rscript arma_estimation_reference.R
# It reads arma_estimation_data.csv (written by arma_estimation_data.py) and series_a.csv, and
# writes arma_estimation_reference.txt: per case the coefficients in the program's order, their
# standard errors, the SSR and (LS) the log likelihood.
#
# Objective: the residuals of R's arima(method = "CSS") with every coefficient fixed (the
# innovations of the regression's residuals, zero pre-sample innovations, conditioned on the
# observations of the largest AR lag), minimised over the coefficients by nls (Gauss-Newton on
# that residual function, central-difference Jacobian, relative offset below 1e-8) from
# arima's own CSS estimates. Standard errors: summary(nls), s^2 (G'G)^-1 with s^2 = SSR / (n - k)
# (Davidson and MacKinnon 1993, 5.3). Log likelihood: the conditional Gaussian log likelihood
# of the n observations after the AR lags at arima's sigma2 = SSR / n, -n/2 (1 + log 2 pi +
# log sigma2). arima's own loglik of method CSS multiplies by every observation, the p it
# conditions on included (-(n + p)/2 (...)): it equals ours without AR terms and is not the
# likelihood of the observations used otherwise, so it is not taken.
#
# Two cases have no peer objective and name the program's definitions instead:
#   *_backcast   the pre-sample MA innovation by the program's back-forecast (no installed peer
#                has it; arima conditions on zeros): for MA(1), the backward recursion
#                b(t) = w(t) - theta b(t+1) from b(n) = 0 (by filter(method = "recursive") over
#                the reversed sample), e(-1) = theta b(0) when theta^2 <= 0.995 (else 0), then
#                the forward recursion e(t) = w(t) - theta e(t-1) from it (filter's init); w(t)
#                = u(t) - phi u(t-1), u = y - mu. The same nls, standard errors and the
#                likelihood formula above.
#   tsls_ar1     two-stage least squares with AR(1) errors by Fair's (1970, Econometrica
#                38:507-516) method: xhat the fitted values of XE on the instruments Z1, Z2,
#                the constant, YIV(-1) and XE(-1); nls minimises the second-stage residuals
#                y(t) - c - b xhat(t) - rho (y(t-1) - c - b xe(t-1)); the standard errors are
#                s^2 (G'G)^-1 with G nls's Jacobian of those residuals and s^2 the sum of squares
#                of the structural innovations y(t) - c - b xe(t) - rho (y(t-1) - c - b
#                xe(t-1)) over n - k, which is also the SSR reported.
data <- read.csv("arma_estimation_data.csv")
seriesA <- read.csv("series_a.csv")[[1]]
control <- nls.control(tol = 1e-8, nDcentral = TRUE, maxiter = 200, printEval = FALSE)
lines <- c("# Made by arma_estimation_reference.R: per case the coefficients, their",
           "# standard errors, the SSR and (LS) the log likelihood.")
put <- function(name, values) {
    lines <<- c(lines, paste(name, paste(sprintf("%.17g", values), collapse = " ")))
}

# Fits the CSS objective of arima with the given arguments; order maps the program's
# coefficient order onto arima's (order[i] is arima's index of the program's coefficient i).
css <- function(name, y, arguments, order) {
    start <- do.call(arima, c(list(y, method = "CSS"), arguments))
    residualsAt <- function(b) {
        fixed <- numeric(length(b))
        fixed[order] <- b
        fit <- do.call(arima, c(list(y, method = "CSS", fixed = fixed, transform.pars = FALSE),
                                arguments))
        conditioned <- fit$arma[1] + fit$arma[5] * fit$arma[3]
        as.vector(residuals(fit))[(conditioned + 1):length(y)]
    }
    b0 <- unname(coef(start))[order]
    names <- paste0("b", seq_along(b0))
    objective <- eval(parse(text = paste0("~ residualsAt(c(", paste(names, collapse = ", "),
                                          "))")))
    fit <- nls(objective, start = setNames(as.list(b0), names), control = control)
    b <- unname(coef(fit))
    fixed <- numeric(length(b))
    fixed[order] <- b
    at <- do.call(arima, c(list(y, method = "CSS", fixed = fixed, transform.pars = FALSE),
                           arguments))
    ssr <- sum(residualsAt(b)^2)
    m <- length(residualsAt(b))
    stopifnot(abs(at$sigma2 - ssr / m) < 1e-12 * at$sigma2)
    put(name, c(b, summary(fit)$coefficients[, 2], ssr,
                -m / 2 * (1 + log(2 * pi) + log(at$sigma2))))
}

css("ma1_ma2_z", data$yma, list(order = c(0, 0, 2), xreg = cbind(x = data$x)), c(3, 4, 1, 2))
css("ar1_sar4_z", data$yq, list(order = c(1, 0, 0), seasonal = list(order = c(1, 0, 0), period = 4)),
    c(3, 1, 2))

backcast <- function(name, y, start) {
    n <- length(y)
    innovations <- function(mu, phi, theta) {
        w <- (y[-1] - mu) - phi * (y[-n] - mu)
        pre <- 0
        if (theta^2 <= 0.995) {
            back <- rev(as.vector(stats::filter(rev(w), -theta, method = "recursive")))
            pre <- theta * back[1]
        }
        as.vector(stats::filter(w, -theta, method = "recursive", init = pre))
    }
    fit <- nls(~ innovations(mu, phi, theta), start = start, control = control)
    b <- unname(coef(fit))
    ssr <- deviance(fit)
    m <- n - 1
    put(name, c(b, summary(fit)$coefficients[, 2], ssr,
                -m / 2 * (1 + log(2 * pi) + log(ssr / m))))
}
backcast("ar1_ma1_backcast", data$yarma, list(mu = 3, phi = 0.5, theta = 0.3))
backcast("series_a_backcast", seriesA, list(mu = 17, phi = 0.9, theta = -0.6))
css("series_a_z", seriesA, list(order = c(1, 0, 1)), c(3, 1, 2))

# Fair's method for TSLS with AR(1) errors.
n <- nrow(data)
now <- 2:n
before <- 1:(n - 1)
y <- data$yiv
xe <- data$xe
xhat <- fitted(lm(xe[now] ~ data$z1[now] + data$z2[now] + y[before] + xe[before]))
secondStage <- function(c0, b, rho) y[now] - c0 - b * xhat - rho * (y[before] - c0 - b * xe[before])
fit <- nls(~ secondStage(c0, b, rho), start = list(c0 = 1, b = 0.7, rho = 0.5), control = control)
b <- unname(coef(fit))
structural <- y[now] - b[1] - b[2] * xe[now] - b[3] * (y[before] - b[1] - b[2] * xe[before])
ssr <- sum(structural^2)
s2 <- ssr / (length(now) - 3)
put("tsls_ar1", c(b, sqrt(s2 * diag(summary(fit)$cov.unscaled)), ssr))

writeLines(lines, "arma_estimation_reference.txt")
