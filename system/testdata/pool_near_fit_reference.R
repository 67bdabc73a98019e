# pool_near_fit_reference.R: fixed effects on a panel the regression fits to
# within 1e-5 (4 cross sections x 20 periods, y = i + 2 x + 1e-5 cos(1.3 t i)
# with x = sin(0.7 t + i), t = 0 ... 19): lm with the cross-section dummies,
# and the statistics by the pool's definitions (K with the effects; the
# Durbin-Watson sum over consecutive periods of each cross section scaled by
# N / (1 + the number of differences)).
# Rerun from this folder: Rscript pool_near_fit_reference.R
# Writes pool_near_fit_reference.csv (name, value with 17 significant digits).
d <- expand.grid(t = 0:19, i = 1:4)
d$x <- sin(0.7 * d$t + d$i)
d$y <- d$i + 2 * d$x + 1e-5 * cos(1.3 * d$t * d$i)
fit <- lm(y ~ x + factor(i), data = d)
e <- resid(fit); N <- nrow(d); ssr <- sum(e^2); tss <- sum((d$y - mean(d$y))^2)
k <- 5; dd <- unlist(tapply(e, d$i, diff))
out <- c(slope = coef(fit)[["x"]], ssr = ssr, r2 = 1 - ssr / tss,
         se_reg = sqrt(ssr / (N - k)), dw = sum(dd^2) / ssr * N / (1 + length(dd)),
         loglik = as.numeric(logLik(fit)))
res <- data.frame(name = names(out), value = formatC(out, digits = 17, format = "g"))
write.csv(res, "pool_near_fit_reference.csv", row.names = FALSE, quote = FALSE)
