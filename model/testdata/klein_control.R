# klein_control.R: the control-variable search on Klein's model I, the reference of the model's
# CONTROL procedure. Made with R 4.2.2 (Debian package, base R only); rerun from this folder
# with `Rscript klein_control.R`. Reads klein.csv (written by klein_2sls.R) and writes
# klein_control.csv: per year the path of G that makes the dynamic solution of X equal to
# XT = 1.02 X (actual), and the solution of the other endogenous variables on that path.
# The model is the 2SLS one of klein_solve.R (estimates to five digits). Each period's system
# is linear, so X is affine in G: G = G0 + (XT - X(G0)) / (X(G0 + 1) - X(G0)), exactly.
# Columns: year, g_ctl (the control path), x_ctl (the solved X), cn_ctl, inv_ctl, wp_ctl,
# p_ctl, k_ctl, w_ctl. The 1920 row holds NA.
d <- read.csv("klein.csv")
cf <- list(cn = c(16.555, 0.017302, 0.21623, 0.81018),
           inv = c(20.278, 0.15022, 0.61594, -0.15779),
           wp = c(1.5003, 0.43886, 0.14667, 0.13040))
vars <- c("cn", "inv", "wp", "x", "p", "k", "w")
solve_period <- function(lag, ex) {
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
    setNames(as.numeric(solve(A, b)), vars)
}
out <- matrix(NA_real_, nrow(d), 8, dimnames = list(NULL, c("g", vars)))
for (t in 2:nrow(d)) {
    src <- if (t > 2) out[t - 1, vars] else unlist(d[t - 1, vars])
    lag <- list(p = src[["p"]], k = src[["k"]], x = src[["x"]])
    ex <- function(g) list(g = g, tx = d$tx[t], wg = d$wg[t], a = d$a[t])
    x0 <- solve_period(lag, ex(0))[["x"]]
    x1 <- solve_period(lag, ex(1))[["x"]]
    g <- (1.02 * d$x[t] - x0) / (x1 - x0)
    out[t, ] <- c(g, solve_period(lag, ex(g)))
}
colnames(out) <- paste(colnames(out), "ctl", sep = "_")
res <- cbind(year = d$year, out)
write.csv(format(as.data.frame(res), digits = 15), "klein_control.csv", row.names = FALSE,
          quote = FALSE)
