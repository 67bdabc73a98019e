# klein_solve.R: Klein's model I solved period by period, the reference of the model solver.
# Made with R 4.2.2 (Debian package, base R only); rerun from this folder with
# `Rscript klein_solve.R`. Reads klein.csv (written by klein_2sls.R) and writes
# klein_solve.csv: per year the actual values and, for each solution, the seven
# endogenous variables, every one found by solve() on the period's linear system
#   CN  = c0 + c1 P + c2 P(-1) + c3 W
#   INV = i0 + i1 P + i2 P(-1) + i3 K(-1)
#   WP  = w0 + w1 X + w2 X(-1) + w3 A
#   X = CN + INV + G,  P = X - TX - WP,  K = K(-1) + INV,  W = WP + WG
# Columns: <var>_dyn (dynamic, 2SLS estimates to five digits), <var>_sta
# (static: lags at their actual values), <var>_fiml (dynamic, the FIML estimates
# of Calzolari and Panattoni 1988, Econometrica 56, p. 702), <var>_scen (dynamic,
# G raised by 1 and INV held at its actual values over 1930-1935), <var>_fit
# (each equation at the actual values), <var>_res (actual minus the equation at
# the actual values). The 1920 row holds the actuals only.
d <- read.csv("klein.csv")
tsls <- list(cn = c(16.555, 0.017302, 0.21623, 0.81018),
             inv = c(20.278, 0.15022, 0.61594, -0.15779),
             wp = c(1.5003, 0.43886, 0.14667, 0.13040))
fiml <- list(cn = c(18.34, -0.2324, 0.3857, 0.8018),
             inv = c(27.26, -0.8010, 1.052, -0.1481),
             wp = c(5.794, 0.2341, 0.2847, 0.2348))
vars <- c("cn", "inv", "wp", "x", "p", "k", "w")
# One period: unknowns in the order of vars; lagged values and exogenous data given.
# fixed: names of variables held at a given value (their equation dropped).
solve_period <- function(cf, lag, ex, fixed = list()) {
    A <- matrix(0, 7, 7, dimnames = list(vars, vars)); b <- setNames(numeric(7), vars)
    A["cn", "cn"] <- 1; A["cn", "p"] <- -cf$cn[2]; A["cn", "w"] <- -cf$cn[4]
    b["cn"] <- cf$cn[1] + cf$cn[3] * lag$p
    A["inv", "inv"] <- 1; A["inv", "p"] <- -cf$inv[2]
    b["inv"] <- cf$inv[1] + cf$inv[3] * lag$p + cf$inv[4] * lag$k
    A["wp", "wp"] <- 1; A["wp", "x"] <- -cf$wp[2]
    b["wp"] <- cf$wp[1] + cf$wp[3] * lag$x + cf$wp[4] * ex$a
    A["x", c("x", "cn", "inv")] <- c(1, -1, -1); b["x"] <- ex$g
    A["p", c("p", "x", "wp")] <- c(1, -1, 1); b["p"] <- -ex$tx
    A["k", c("k", "inv")] <- c(1, -1); b["k"] <- lag$k
    A["w", c("w", "wp")] <- c(1, -1); b["w"] <- ex$wg
    for (v in names(fixed)) { A[v, ] <- 0; A[v, v] <- 1; b[v] <- fixed[[v]] }
    setNames(as.numeric(solve(A, b)), vars)
}
simulate <- function(cf, dynamic, gshift = 0, hold = integer(0)) {
    out <- matrix(NA_real_, nrow(d), 7, dimnames = list(NULL, vars))
    for (t in 2:nrow(d)) {
        src <- if (dynamic && t > 2) out[t - 1, ] else unlist(d[t - 1, vars])
        lag <- list(p = src[["p"]], k = src[["k"]], x = src[["x"]])
        ex <- list(g = d$g[t] + gshift, tx = d$tx[t], wg = d$wg[t], a = d$a[t])
        fixed <- if (d$year[t] %in% hold) list(inv = d$inv[t]) else list()
        out[t, ] <- solve_period(cf, lag, ex, fixed)
    }
    out
}
fitted_at_actuals <- function(cf) {
    out <- matrix(NA_real_, nrow(d), 7, dimnames = list(NULL, vars))
    for (t in 2:nrow(d)) {
        a <- d[t, ]; l <- d[t - 1, ]
        out[t, ] <- c(cf$cn[1] + cf$cn[2] * a$p + cf$cn[3] * l$p + cf$cn[4] * a$w,
                      cf$inv[1] + cf$inv[2] * a$p + cf$inv[3] * l$p + cf$inv[4] * l$k,
                      cf$wp[1] + cf$wp[2] * a$x + cf$wp[3] * l$x + cf$wp[4] * a$a,
                      a$cn + a$inv + a$g, a$x - a$tx - a$wp, l$k + a$inv, a$wp + a$wg)
    }
    out
}
fit <- fitted_at_actuals(tsls)
res <- as.matrix(d[, vars]) - fit
parts <- list(dyn = simulate(tsls, TRUE), sta = simulate(tsls, FALSE),
              fiml = simulate(fiml, TRUE), scen = simulate(tsls, TRUE, 1, 1930:1935),
              fit = fit, res = res)
out <- d[, c("year", vars, "g", "tx", "wg", "a")]
for (n in names(parts)) {
    m <- parts[[n]]; colnames(m) <- paste(vars, n, sep = "_"); out <- cbind(out, m)
}
write.csv(format(out, digits = 15), "klein_solve.csv", row.names = FALSE, quote = FALSE)
