# lutkepohl_e1_white.R: White's auxiliary regressions of the residual squares and cross
# products of the VAR(2) on Lutkepohl's West German data (lutkepohl_e1.csv), by R's lm, as a
# second peer beside lutkepohl_e1_normality.py.
#
# Peer: Debian's R (r-base-core) with its stats package. Rerun from the repository root:
#     Rscript var/testdata/lutkepohl_e1_white.R
# Writes var/testdata/lutkepohl_e1_white_lm.csv (statistic, row, col, value): for White's test
# without ("white") and with ("whitec") cross terms, row q the dependent res1*res1,
# res2*res2, res3*res3, res2*res1, res3*res1, res3*res2 (demeaned residuals), col 0 the R^2
# of lm, col 1 its F statistic, col 3 n R^2; row 6 col 2 the regressors lm kept.
here <- dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE)))
levels <- as.matrix(read.csv(file.path(here, "lutkepohl_e1.csv")))[1:76, ]
y <- diff(log(levels))                      # 1960Q2 .. 1978Q4
n <- nrow(y) - 2
x <- cbind(y[2:(n + 1), ], y[1:n, ])       # lags 1 and 2
cur <- y[3:(n + 2), ]
u <- residuals(lm(cur ~ x))
u <- sweep(u, 2, colMeans(u))
dep <- cbind(u[, 1]^2, u[, 2]^2, u[, 3]^2, u[, 2] * u[, 1], u[, 3] * u[, 1], u[, 3] * u[, 2])
rows <- list()
for (cross in c(FALSE, TRUE)) {
  r <- cbind(x, x^2)
  if (cross)
    for (i in 2:ncol(x)) for (j in 1:(i - 1)) r <- cbind(r, x[, i] * x[, j])
  name <- if (cross) "whitec" else "white"
  for (q in 1:ncol(dep)) {
    fit <- summary(lm(dep[, q] ~ r))
    rows[[length(rows) + 1]] <- data.frame(statistic = name, row = q - 1, col = c(0, 1, 3),
      value = c(fit$r.squared, fit$fstatistic[["value"]], n * fit$r.squared))
  }
  rows[[length(rows) + 1]] <- data.frame(statistic = name, row = 6, col = 2,
    value = fit$fstatistic[["numdf"]])
}
out <- do.call(rbind, rows)
out$value <- sprintf("%.17g", out$value)
write.csv(out, file.path(here, "lutkepohl_e1_white_lm.csv"), row.names = FALSE, quote = FALSE)
