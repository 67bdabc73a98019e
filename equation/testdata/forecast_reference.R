# forecast_reference.R: the reference numbers of the equation forecast tests
# (equation/views/equation_forecast_test.cpp and tests/equation/forecast.prg), written to
# forecast_reference.txt: a name and its numbers per line.
#
# Made with R 4.2.2 (Debian's r-base-core). Rerun from this folder: Rscript forecast_reference.R
#
# - D40: tt = 1 .. 40 (1961 .. 2000), x = tt/10 + sin(tt), yd(1961) = 1,
#   yd = 0.5 + 0.6 yd(-1) + x + 0.3 sin(tt^2) from 1962 on, as the command program builds it.
# - lm of yd on C, x, yd(-1) over 1962 .. 1990 ("coefficients", "s").
# - Static forecasts 1991 .. 2000: predict.lm with se.fit; the forecast's standard error
#   sqrt(se.fit^2 + s^2), the half-width of predict.lm's prediction interval over its t
#   quantile (checked).
# - Dynamic forecasts: predict.lm period by period with yd(-1) the forecast before. Their
#   standard error is the program's rule, which no package computes: the variance of the
#   forecast error through the lag, sum over j = 0 .. h - 1 of b3^(2j) (s^2 + g'Vg at h - j),
#   g the regressors of that period (the forecasts in place of the lag) and V = vcov(lm); its
#   first period is the static one (predict.lm) and its disturbance part s^2 sum b3^(2j) is the
#   textbook variance of an AR(1)-type recursion; the coefficient part is the program's own
#   approximation, computed here from its statement.
# - Forecast evaluation by the textbook formulas (Pindyck and Rubinfeld, Econometric Models and
#   Economic Forecasts, 4th ed., sec. 8.1.3; Theil's inequality coefficient and its bias, variance
#   and covariance proportions, population moments): RMSE, MAE, MAPE (per cent).
# - AR(1) disturbances: u(1961) = 0, u = 0.7 u(-1) + 0.3 sin(tt^2), y3 = 1 + 0.5 x + u, and the
#   conditional least-squares fit y3 = b1 + b2 x + u, u = phi u(-1) + e over 1962 .. 1990: nls of
#   y3(t) = b1 + b2 x(t) + phi (y3(t-1) - b1 - b2 x(t-1)), checked against arima's CSS fit to
#   1e-5 (arima's optimiser stops there); s = sqrt(SSR / (29 - 3)). Its forecasts
#   b1 + b2 x + phi^h (y3(1990) - b1 - b2 x(1990)) and their standard errors without coefficient
#   uncertainty s sqrt(sum_{j<h} phi^(2j)) (the textbook AR(1) forecast variance; predict.Arima's
#   standard errors scaled from its sigma^2 = SSR / 29 to s^2, checked).
tt <- 1:40
years <- 1960 + tt
x <- tt / 10 + sin(tt)
yd <- numeric(40)
yd[1] <- 1
for (i in 2:40) yd[i] <- 0.5 + 0.6 * yd[i - 1] + x[i] + 0.3 * sin(tt[i]^2)
d <- data.frame(yd = yd[2:40], x = x[2:40], lag = yd[1:39])
est <- d[1:29, ]
ahead <- d[30:39, ]
fit <- lm(yd ~ x + lag, data = est)
s <- summary(fit)$sigma
b <- coef(fit)
V <- vcov(fit)

out <- character(0)
put <- function(name, values) out <<- c(out, paste(name, paste(sprintf("%.17g", values), collapse = " ")))
put("coefficients", b)
put("s", s)

p <- predict(fit, newdata = ahead, se.fit = TRUE)
static <- p$fit
static_se <- sqrt(p$se.fit^2 + s^2)
interval <- predict(fit, newdata = ahead, interval = "prediction")
stopifnot(all.equal(unname((interval[, "upr"] - interval[, "lwr"]) / 2 / qt(0.975, fit$df.residual)),
                    unname(static_se), tolerance = 1e-12))

dynamic <- numeric(10)
gvg <- numeric(10)
previous <- yd[30]
for (h in 1:10) {
    row <- data.frame(x = ahead$x[h], lag = previous)
    dynamic[h] <- predict(fit, newdata = row)
    g <- c(1, ahead$x[h], previous)
    gvg[h] <- drop(t(g) %*% V %*% g)
    previous <- dynamic[h]
}
dynamic_se <- sapply(1:10, function(h) sqrt(sum(b[3]^(2 * (0:(h - 1))) * (s^2 + gvg[h:1]))))
stopifnot(all.equal(dynamic[1], unname(static[1]), tolerance = 1e-15),
          all.equal(dynamic_se[1], unname(static_se[1]), tolerance = 1e-14))
for (h in 1:10)
    put("d40", c(years[30 + h], yd[30 + h], static[h], static_se[h], dynamic[h], dynamic_se[h]))

evaluation <- function(actual, forecast) {
    e <- actual - forecast
    mse <- mean(e^2)
    sa <- sqrt(mean((actual - mean(actual))^2))
    sf <- sqrt(mean((forecast - mean(forecast))^2))
    r <- mean((actual - mean(actual)) * (forecast - mean(forecast))) / (sa * sf)
    c(rmse = sqrt(mse), mae = mean(abs(e)), mape = 100 * mean(abs(e / actual)),
      theil = sqrt(mse) / (sqrt(mean(actual^2)) + sqrt(mean(forecast^2))),
      bias = (mean(forecast) - mean(actual))^2 / mse, variance = (sf - sa)^2 / mse,
      covariance = 2 * (1 - r) * sa * sf / mse)
}
actual <- yd[31:40]
put("evaluation_static", evaluation(actual, static))
put("evaluation_dynamic", evaluation(actual, dynamic))

u <- numeric(40)
for (i in 2:40) u[i] <- 0.7 * u[i - 1] + 0.3 * sin(tt[i]^2)
y3 <- 1 + 0.5 * x + u
css <- data.frame(y = y3[2:30], x = x[2:30], ylag = y3[1:29], xlag = x[1:29])
ar <- nls(y ~ b1 + b2 * x + phi * (ylag - b1 - b2 * xlag), data = css,
          start = c(b1 = 1, b2 = 0.5, phi = 0.5),
          control = nls.control(maxiter = 200, tol = 1e-12, warnOnly = TRUE))
cat("AR(1) nls convergence criterion", ar$convInfo$finTol, "\n")
arcoef <- coef(ar)
sar <- sqrt(deviance(ar) / (29 - 3))
check <- arima(y3[1:30], order = c(1, 0, 0), xreg = x[1:30], method = "CSS")
stopifnot(all.equal(unname(coef(check)[c(2, 3, 1)]),
                    unname(arcoef[c("b1", "b2", "phi")]), tolerance = 1e-5))
put("ar1_coefficients", c(arcoef[c("b1", "b2", "phi")], sar))
last <- y3[30] - arcoef["b1"] - arcoef["b2"] * x[30]
arse <- sar * sqrt(cumsum(arcoef["phi"]^(2 * (0:9))))
checkse <- predict(check, n.ahead = 10, newxreg = x[31:40])$se * sar / sqrt(check$sigma2)
stopifnot(all.equal(unname(arse), as.numeric(checkse), tolerance = 1e-4))
for (h in 1:10)
    put("ar1", c(years[30 + h], y3[30 + h],
                 arcoef["b1"] + arcoef["b2"] * x[30 + h] + arcoef["phi"]^h * last, arse[h]))
writeLines(c("# Made by forecast_reference.R; a name and its numbers per line.", out),
           "forecast_reference.txt")
