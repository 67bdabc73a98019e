# make_ml_arma.R: the ARMA(1,1) data and R's exact maximum-likelihood fit of it, the reference
# of the state-space ML estimation with a stationary prior.
# Run from this folder: Rscript make_ml_arma.R  (writes arma11.csv and ml_arma_r.csv)
set.seed(11)
y <- arima.sim(n = 300, list(ar = 0.6, ma = 0.3))
write.csv(data.frame(y = as.numeric(y)), "arma11.csv", row.names = FALSE)
fit <- arima(y, order = c(1, 0, 1), include.mean = FALSE, method = "ML",
             optim.control = list(reltol = 1e-14, maxit = 10000))
out <- data.frame(name = c("phi", "theta", "sigma2", "loglik"),
                  value = c(fit$coef[["ar1"]], fit$coef[["ma1"]], fit$sigma2, fit$loglik))
write.csv(out, "ml_arma_r.csv", row.names = FALSE)
print(format(out, digits = 15))
