# klein_results.R: Klein's model I solved dynamically over 1921-1941 twice, with the 2SLS
# estimates to five digits: as it stands (the Baseline solution, suffix _0) and with G raised by
# 1 in every year (a scenario overriding G, suffix _2). The reference of the model's result
# groups and graphs. Made with R 4.2.2 (Debian package, base R only); rerun from this folder
# with `Rscript klein_results.R`. Reads klein.csv and writes klein_results.csv: per year the
# actuals of the seven endogenous variables and G, and <var>_0, <var>_2 for each solution.
# Each period's linear system is solved with solve(), as in klein_solve.R.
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
simulate <- function(gshift) {
    out <- matrix(NA_real_, nrow(d), 7, dimnames = list(NULL, vars))
    for (t in 2:nrow(d)) {
        src <- if (t > 2) out[t - 1, ] else unlist(d[t - 1, vars])
        lag <- list(p = src[["p"]], k = src[["k"]], x = src[["x"]])
        ex <- list(g = d$g[t] + gshift, tx = d$tx[t], wg = d$wg[t], a = d$a[t])
        out[t, ] <- solve_period(lag, ex)
    }
    out
}
base <- simulate(0); hi <- simulate(1)
colnames(base) <- paste(vars, "0", sep = "_"); colnames(hi) <- paste(vars, "2", sep = "_")
out <- cbind(d[, c("year", vars, "g")], base, hi)
write.csv(format(out, digits = 16), "klein_results.csv", row.names = FALSE, quote = FALSE)
