# Reference values for the equation forecast tests, computed by R's own routines (predict.lm
# with se.fit, arima with method "CSS" and its predict) on the data that forecast_reference.py
# builds. For people who have R; the tests read forecast_reference.txt, which the Python script
# writes from textbook formulas, and this script's numbers should agree with it.
tt <- 1:40
x <- tt / 10 + sin(tt)
yd <- numeric(40)
yd[1] <- 1
for (i in 2:40) yd[i] <- 0.5 + 0.6 * yd[i - 1] + x[i] + 0.3 * sin(tt[i]^2)
d <- data.frame(yd = yd[2:40], x = x[2:40], lag = yd[1:39])
est <- d[1:29, ]
fit <- lm(yd ~ x + lag, data = est)
s <- summary(fit)$sigma
p <- predict(fit, newdata = d[30:39, ], se.fit = TRUE)
static <- data.frame(year = 1991:2000, actual = d$yd[30:39], forecast = p$fit,
                     se = sqrt(p$se.fit^2 + s^2))
print(format(static, digits = 15))
# Dynamic forecast reading its own forecasts.
b <- coef(fit)
V <- vcov(fit)
prev <- yd[30]
f <- numeric(10)
cvar <- numeric(10)
for (h in 1:10) {
  g <- c(1, x[30 + h], prev)
  f[h] <- sum(b * g)
  cvar[h] <- drop(t(g) %*% V %*% g)
  prev <- f[h]
}
se <- sapply(1:10, function(h) sqrt(sum(b[3]^(2 * (0:(h - 1))) * (s^2 + cvar[h:1]))))
print(format(data.frame(year = 1991:2000, forecast = f, se = se), digits = 15))
if (requireNamespace("forecast", quietly = TRUE)) {
  print(forecast::accuracy(p$fit, d$yd[30:39]))
  print(forecast::accuracy(f, d$yd[30:39]))
}
# AR(1) disturbances, conditional least squares.
u <- numeric(40)
for (i in 2:40) u[i] <- 0.7 * u[i - 1] + 0.3 * sin(tt[i]^2)
y3 <- 1 + 0.5 * x + u
a <- arima(y3[1:30], order = c(1, 0, 0), xreg = x[1:30], method = "CSS")
print(a)
print(predict(a, n.ahead = 10, newxreg = x[31:40]))
