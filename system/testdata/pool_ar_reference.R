# pool_ar_reference.R: reference figures of pooled estimation with AR(1) errors
# on the Grunfeld investment data (10 firms x 20 years), made with R 4.2 and
# nls (stats), the data from Debian's r-cran-plm 2.6.
# Rerun from this folder: Rscript pool_ar_reference.R
# Reads nothing of ours; writes pool_ar_reference.csv (name, value with 17
# significant digits). The data are those of grunfeld.csv (written by
# pool_grunfeld_reference.R).
#
# Each case is R's nls on the stacked quasi-differenced model
#   inv_t = a_i (1 - rho) + rho inv_{t-1} + b1 (value_t - rho value_{t-1})
#           + b2 (capital_t - rho capital_{t-1}) + e_t
# over the firm-years whose values and whose previous year's values are all
# there; the previous year may lie before the sample. a_i is one intercept per
# firm (fixed effects) or one for all (common). nls starts from the minimum of
# the sum of squares profiled over rho (optimize), so that it converges to the
# global minimum (nls stops at its tolerance of 1e-6, its derivatives numerical).
suppressMessages(library(plm))
data("Grunfeld", package = "plm")
out <- list()
put <- function(name, v) out[[name]] <<- v
putv <- function(prefix, v) for (i in seq_along(v)) put(paste0(prefix, i), v[[i]])

# The rows of the quasi-differenced model: each firm-year with its previous
# year, both complete, the year within [first, last].
stack <- function(g, first = 1935, last = 1954) {
  do.call(rbind, lapply(split(g, g$firm), function(s) {
    s <- s[order(s$year), ]
    prev <- s[match(s$year - 1, s$year), c("inv", "value", "capital")]
    names(prev) <- c("inv1", "value1", "capital1")
    d <- cbind(s[, c("firm", "year", "inv", "value", "capital")], prev)
    d[complete.cases(d) & d$year >= first & d$year <= last, ]
  }))
}

fit <- function(prefix, d, fixed) {
  d$f <- factor(d$firm)
  profile <- function(rho) {
    y <- d$inv - rho * d$inv1
    x1 <- d$value - rho * d$value1; x2 <- d$capital - rho * d$capital1
    if (fixed) sum(resid(lm(y ~ 0 + d$f + x1 + x2))^2) else sum(resid(lm(y ~ x1 + x2))^2)
  }
  rho0 <- optimize(profile, c(-0.99, 0.999), tol = 1e-12)$minimum
  y <- d$inv - rho0 * d$inv1
  x1 <- d$value - rho0 * d$value1; x2 <- d$capital - rho0 * d$capital1
  if (fixed) {
    l <- lm(y ~ 0 + d$f + x1 + x2); cf <- coef(l)
    a0 <- cf[1:nlevels(d$f)] / (1 - rho0)
    m <- nls(inv ~ a[f] * (1 - rho) + rho * inv1 + b1 * (value - rho * value1) +
               b2 * (capital - rho * capital1), data = d,
             start = list(b1 = cf[["x1"]], b2 = cf[["x2"]], rho = rho0, a = unname(a0)),
             control = nls.control(tol = 1e-6, maxiter = 200, scaleOffset = 1, minFactor = 1e-12))
  } else {
    l <- lm(y ~ x1 + x2); cf <- coef(l)
    m <- nls(inv ~ a * (1 - rho) + rho * inv1 + b1 * (value - rho * value1) +
               b2 * (capital - rho * capital1), data = d,
             start = list(a = cf[[1]] / (1 - rho0), b1 = cf[["x1"]], b2 = cf[["x2"]], rho = rho0),
             control = nls.control(tol = 1e-6, maxiter = 200, scaleOffset = 1, minFactor = 1e-12))
  }
  cf <- coef(m); se <- sqrt(diag(vcov(m)))
  put(paste0(prefix, "_n"), nrow(d))
  put(paste0(prefix, "_ssr"), sum(resid(m)^2))
  put(paste0(prefix, "_se_reg"), summary(m)$sigma)
  if (fixed) {
    putv(paste0(prefix, "_coef"), cf[c("b1", "b2", "rho")])
    putv(paste0(prefix, "_se"), se[c("b1", "b2", "rho")])
    putv(paste0(prefix, "_effect"), cf[grep("^a", names(cf))])
  } else {
    putv(paste0(prefix, "_coef"), cf[c("a", "b1", "b2", "rho")])
    putv(paste0(prefix, "_se"), se[c("a", "b1", "b2", "rho")])
  }
}

g <- Grunfeld
# Fixed effects with a common AR(1), balanced: 1936-1954 of each firm.
fit("fixed_ar", stack(g), TRUE)

# An unbalanced panel with gaps inside: INVF2 missing in 1940, VALUEF5 in
# 1945-1946, CAPITALF7 in 1935-1936, INVF9 in 1954.
u <- g
u$inv[u$firm == 2 & u$year == 1940] <- NA
u$value[u$firm == 5 & u$year %in% 1945:1946] <- NA
u$capital[u$firm == 7 & u$year %in% 1935:1936] <- NA
u$inv[u$firm == 9 & u$year == 1954] <- NA
fit("fixed_ar_gaps", stack(u), TRUE)
# A common intercept over 1940-1954, 1939 giving the lags of 1940.
fit("common_ar_gaps", stack(u, 1940, 1954), FALSE)

res <- data.frame(name = names(out), value = formatC(unlist(out), digits = 17, format = "g"))
write.csv(res, "pool_ar_reference.csv", row.names = FALSE, quote = FALSE)
