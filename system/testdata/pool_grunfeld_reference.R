# pool_grunfeld_reference.R: reference figures of the pooled estimators on the
# Grunfeld investment data (10 firms x 20 years), made with R 4 and plm 2.6
# (Debian r-cran-plm), sandwich and lm.
# Rerun from this folder: Rscript pool_grunfeld_reference.R
# Writes grunfeld.csv (the data, one column per series INV?, VALUE?, CAPITAL?
# with identifiers F1 ... F10, years 1935-1954) and pool_grunfeld_reference.csv
# (name, value with 17 significant digits).
suppressMessages({ library(plm); library(sandwich) })
data("Grunfeld", package = "plm")
g <- Grunfeld
wide <- data.frame(year = 1935:1954)
for (f in 1:10) {
  s <- g[g$firm == f, ]
  wide[[paste0("INVF", f)]] <- s$inv
  wide[[paste0("VALUEF", f)]] <- s$value
  wide[[paste0("CAPITALF", f)]] <- s$capital
}
write.csv(wide, "grunfeld.csv", row.names = FALSE)

out <- list()
put <- function(name, v) out[[name]] <<- v
putv <- function(prefix, v) for (i in seq_along(v)) put(paste0(prefix, i), v[[i]])

pd <- pdata.frame(g, index = c("firm", "year"))
N <- nrow(g); n <- 10

# Pooled least squares.
pooled <- plm(inv ~ value + capital, data = pd, model = "pooling")
putv("pooled_coef", coef(pooled)); putv("pooled_se", sqrt(diag(vcov(pooled))))
ols <- lm(inv ~ value + capital, data = g)
e <- resid(ols)
put("pooled_ssr", sum(e^2)); put("pooled_r2", summary(ols)$r.squared)
put("pooled_adjr2", summary(ols)$adj.r.squared); put("pooled_se_reg", summary(ols)$sigma)
put("pooled_f", summary(ols)$fstatistic[[1]]); put("pooled_loglik", as.numeric(logLik(ols)))
put("pooled_mean_dep", mean(g$inv)); put("pooled_sd_dep", sd(g$inv))
putv("pooled_white_se", sqrt(diag(vcovHC(ols, type = "HC1"))))

# Fixed effects (within).
within <- plm(inv ~ value + capital, data = pd, model = "within")
putv("within_coef", coef(within)); putv("within_se", sqrt(diag(vcov(within))))
putv("within_effect", fixef(within, type = "level"))
putv("within_white_se", sqrt(diag(vcovHC(within, method = "white1", type = "HC1"))))
put("within_ssr", sum(resid(within)^2))
lsdv <- lm(inv ~ value + capital + factor(firm), data = g)
put("within_r2", summary(lsdv)$r.squared); put("within_adjr2", summary(lsdv)$adj.r.squared)
put("within_se_reg", summary(lsdv)$sigma); put("within_loglik", as.numeric(logLik(lsdv)))
put("within_f", summary(lsdv)$fstatistic[[1]])

# Random effects, Swamy-Arora.
re <- plm(inv ~ value + capital, data = pd, model = "random", random.method = "swar")
putv("random_coef", coef(re)); putv("random_se", sqrt(diag(vcov(re))))
put("random_sigma2_u", ercomp(re)$sigma2[["id"]]); put("random_sigma2_e", ercomp(re)$sigma2[["idios"]])
put("random_theta", ercomp(re)$theta[[1]])
putv("random_effect", ranef(re))
put("random_ssr_gls", sum(resid(re)^2))
eu <- g$inv - as.vector(cbind(1, g$value, g$capital) %*% coef(re))
put("random_ssr_unweighted", sum(eu^2))

# Cross-section weights: weights 1/s_i^2 from the pooled residuals.
s2 <- tapply(e^2, g$firm, mean)
wls <- lm(inv ~ value + capital, data = g, weights = 1 / s2[as.character(g$firm)])
putv("weighted_coef", coef(wls))

# SUR (feasible GLS with the cross-section residual covariance).
sur <- pggls(inv ~ value + capital, data = pd, model = "pooling", effect = "time")
putv("sur_coef", coef(sur)); putv("sur_se", sqrt(diag(vcov(sur))))

# The statistics of the output tables as the pool defines them: R-squared and
# its adjustment against the raw dependent variable, the S.E. with N - K
# degrees of freedom (K with the fixed effects), the Durbin-Watson sum over
# consecutive periods of each firm scaled by N / (1 + the number of
# differences), t-statistics and their probabilities.
pool_stats <- function(prefix, e, k) {
  y <- g$inv; N <- length(y); ssr <- sum(e^2); tss <- sum((y - mean(y))^2); df <- N - k
  d <- unlist(tapply(e, g$firm, diff))
  put(paste0(prefix, "_r2"), 1 - ssr / tss)
  put(paste0(prefix, "_adjr2"), 1 - (ssr / df) / (tss / (N - 1)))
  put(paste0(prefix, "_se_reg"), sqrt(ssr / df)); put(paste0(prefix, "_ssr"), ssr)
  put(paste0(prefix, "_dw"), sum(d^2) / ssr * N / (1 + length(d)))
}
pool_stats("pooled_table", e, 3)
pool_stats("within_table", resid(lsdv), 12)
pool_stats("random_gls", as.vector(resid(re)), 3)
ranef_rows <- ranef(re)[as.character(g$firm)]
pool_stats("random_unweighted", eu - ranef_rows, 3)
tstat <- function(prefix, b, se, df) {
  putv(paste0(prefix, "_t"), b / se); putv(paste0(prefix, "_p"), 2 * pt(-abs(b / se), df))
}
tstat("pooled", coef(pooled), sqrt(diag(vcov(pooled))), 197)
tstat("within", coef(within), sqrt(diag(vcov(within))), 188)
tstat("random", coef(re), sqrt(diag(vcov(re))), 197)
put("pooled_prob_f", pf(summary(ols)$fstatistic[[1]], 2, 197, lower.tail = FALSE))
put("within_prob_f", pf(summary(lsdv)$fstatistic[[1]], 11, 188, lower.tail = FALSE))

# A common AR(1) error: R's nls on the stacked quasi-differenced model, each
# firm's first year giving its lag.
lagged <- do.call(rbind, lapply(split(g, g$firm), function(s)
  data.frame(inv = s$inv[-1], inv1 = s$inv[-nrow(s)], value = s$value[-1],
             value1 = s$value[-nrow(s)], capital = s$capital[-1],
             capital1 = s$capital[-nrow(s)])))
# The error is close to a random walk (rho near 0.96): nls starts from the
# minimum that optim finds.
ar_ssr <- function(p) with(lagged, sum((inv - p[4] * inv1 - p[1] * (1 - p[4]) -
  p[2] * (value - p[4] * value1) - p[3] * (capital - p[4] * capital1))^2))
ar_start <- optim(c(-40, 0.1, 0.2, 0.5), ar_ssr, method = "BFGS",
                  control = list(maxit = 10000, reltol = 1e-14))$par
ar <- nls(inv ~ rho * inv1 + a * (1 - rho) + b1 * (value - rho * value1) +
            b2 * (capital - rho * capital1), data = lagged,
          start = list(a = ar_start[1], b1 = ar_start[2], b2 = ar_start[3], rho = ar_start[4]),
          control = nls.control(tol = 1e-6, maxiter = 200, scaleOffset = 1, minFactor = 1e-10))
putv("ar_coef", coef(ar)); putv("ar_se", sqrt(diag(vcov(ar))))

# What no peer computes, by the pool's own definitions: the cross-section
# weights and SUR iterated to convergence (coefficient change 2|b - p| /
# max(|p| + |b|, 0.1) below 1e-10), and random effects on an unbalanced panel
# (INVF2 missing 1935-1937, VALUEF5 missing 1953-1954) with T the 20 periods of
# the union sample in A = T SSR_b / (n - K) and in the effects.
X <- cbind(1, g$value, g$capital); y <- g$inv; firm <- g$firm
change <- function(b, p) max(2 * abs(b - p) / pmax(abs(p) + abs(b), 0.1))
b <- coef(ols)
repeat {
  r <- as.vector(y - X %*% b); s2 <- tapply(r^2, firm, mean); w <- as.vector(1 / s2[as.character(firm)])
  p <- b; b <- solve(crossprod(X * w, X), crossprod(X * w, y))[, 1]
  if (change(b, p) <= 1e-10) break
}
putv("weighted_iterated_coef", b)
b <- coef(ols)
repeat {
  r <- matrix(y - X %*% b, nrow = 20); sigma <- crossprod(r) / 20; si <- solve(sigma)
  xx <- matrix(0, 3, 3); xy <- rep(0, 3)
  for (t in 1:20) {
    rows <- (0:9) * 20 + t
    xx <- xx + t(X[rows, ]) %*% si %*% X[rows, ]; xy <- xy + t(X[rows, ]) %*% si %*% y[rows]
  }
  p <- b; b <- solve(xx, xy)[, 1]
  if (change(b, p) <= 1e-10) break
}
putv("sur_iterated_coef", b)
u <- g; u$inv[u$firm == 2 & u$year <= 1937] <- NA; u$value[u$firm == 5 & u$year >= 1953] <- NA
u <- u[complete.cases(u[, c("inv", "value", "capital")]), ]
means <- aggregate(cbind(inv, value, capital) ~ firm, u, mean)
dm <- u; for (v in c("inv", "value", "capital")) dm[[v]] <- u[[v]] - means[[v]][match(u$firm, means$firm)]
ssr_w <- sum(resid(lm(inv ~ value + capital - 1, data = dm))^2)
s2e <- ssr_w / (nrow(u) - 10 - 3 + 1)
a <- 20 * sum(resid(lm(inv ~ value + capital, data = means))^2) / (10 - 4 + 1)
s2u <- (a - s2e) / 20; omega <- sqrt(s2e / a)
q <- u; for (v in c("inv", "value", "capital")) q[[v]] <- u[[v]] - (1 - omega) * means[[v]][match(u$firm, means$firm)]
q$one <- omega
gls <- lm(inv ~ one + value + capital - 1, data = q)
putv("unbalanced_random_coef", coef(gls))
e_u <- u$inv - as.vector(cbind(1, u$value, u$capital) %*% coef(gls))
putv("unbalanced_random_effect", s2u / a * 20 * tapply(e_u, u$firm, sum) / tapply(e_u, u$firm, length))

# Fixed effects on the same unbalanced panel: plm's within estimator and its
# effects, and the statistics of lm with the firm dummies by the pool's
# definitions (K with the effects; the missing years are at the ends, so each
# firm's rows are consecutive years).
uw <- plm(inv ~ value + capital, data = pdata.frame(u, index = c("firm", "year")), model = "within")
putv("unbalanced_within_coef", coef(uw)); putv("unbalanced_within_se", sqrt(diag(vcov(uw))))
putv("unbalanced_within_effect", fixef(uw))
ud <- lm(inv ~ value + capital + factor(firm), data = u)
e_w <- resid(ud); y_u <- u$inv; N_u <- nrow(u); ssr_u <- sum(e_w^2)
tss_u <- sum((y_u - mean(y_u))^2); d_u <- unlist(tapply(e_w, u$firm, diff))
put("unbalanced_within_ssr", ssr_u); put("unbalanced_within_r2", 1 - ssr_u / tss_u)
put("unbalanced_within_adjr2", 1 - (ssr_u / (N_u - 12)) / (tss_u / (N_u - 1)))
put("unbalanced_within_se_reg", sqrt(ssr_u / (N_u - 12)))
put("unbalanced_within_dw", sum(d_u^2) / ssr_u * N_u / (1 + length(d_u)))
put("unbalanced_within_f", summary(ud)$fstatistic[[1]])
put("unbalanced_within_loglik", as.numeric(logLik(ud)))
put("unbalanced_mean_dep", mean(y_u)); put("unbalanced_sd_dep", sd(y_u))

res <- data.frame(name = names(out), value = formatC(unlist(out), digits = 17, format = "g"))
write.csv(res, "pool_grunfeld_reference.csv", row.names = FALSE, quote = FALSE)
