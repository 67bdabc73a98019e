# distplot_reference.R: R's figures for the QQ and distribution plots of precip (70 values with
# ties, ../../distributions/testdata/precip.csv) and the Nile flows (100 values, nile.csv).
# Writes distplot_reference.csv: case,row,v1,v2,v3,v4 ("NA" for no value, empty cells beyond a
# case's columns); the tests read it.
#
# Plotting positions by method code: 0 Rankit, 2 van der Waerden, 3 Blom and 4 Tukey are R's
# ppoints(n, a) with a = 1/2, 0, 3/8 and 1/3, (i - a) / (n + 1 - 2 a); 1 ordinary is i / n.
# A tied value takes the position of the highest place of its ties (rank(ties.method = "max")).
# - qq_<data>_<method>_<dist>: the sorted values and the quantile function at each position:
#   N qnorm (NA at p = 1), U the position, E qexp, L qlogis, X the smallest-extreme-value
#   quantile log(-log(1 - p)). Ordinary positions reach 1, where E, L and X have no value:
#   those cases are left out.
# - emp_precip_nile_<method>: each sample's quantile(type = t) at the m = 70 positions of the
#   smaller sample, ppoints(m, a) (i / m for ordinary), with the type whose plotting rule is the
#   method's: Rankit 5, ordinary 4, van der Waerden 6, Blom 9, Tukey 8 (Hyndman and Fan 1996).
# - cdf_/surv_<data>_<method>: the probability q (the position, or the survivor 1, then 1 - the
#   previous position) with the 95% band of the binomial proportion k / n, k = ceiling(n q):
#   lower qbeta(0.025, k, n - k + 1) (0 at k = 0), upper qbeta(0.975, k + 1, n - k) (1 at
#   k = n), the Clopper-Pearson limits (binom.test's conf.int).
# - quant_<data>_<method>: the position P, the sorted value, and the order statistics that bound
#   the quantile at P with 95% coverage, from pbinom and qbinom: with kLo = ceiling(n P(1)),
#   kHi = ceiling(n P(n - 1)), a = pbinom(kLo, n, P), b = 1 - pbinom(kHi - 1, n, P): both tails
#   <= 0.025 give d = qbinom(0.025, n, P) - 1 and u = qbinom(0.975, n, P); a > 0.025 alone gives
#   u = qbinom(a + 0.95, n, P), d = 1 when a + 0.95 < 1; b > 0.025 alone gives
#   d = qbinom(0.05 - b, n, P) - 1, u = n when 0.05 - b > 0; otherwise none. Lower x(d) for
#   d > 0, upper x(u) for u <= n.
# Made with R 4.2.2 (Debian r-base-core).
# Run from this folder: Rscript distplot_reference.R
data <- list(precip = sort(read.csv("../../distributions/testdata/precip.csv")$precip),
             nile = sort(read.csv("nile.csv")$nile))
A <- c(0.5, NA, 0, 3 / 8, 1 / 3) # ppoints' a by method; the ordinary positions are i / n
TYPE <- c(5, 4, 6, 9, 8)
positions_of <- function(n, method)
    if (is.na(A[method + 1])) (1:n) / n else ppoints(n, A[method + 1])
quantile_fn <- list(N = function(p) ifelse(p < 1, qnorm(p), NA), U = function(p) p,
                    E = function(p) qexp(p), L = function(p) qlogis(p),
                    X = function(p) log(-log1p(-p)))
lines <- character()
add <- function(case, columns) {
    text <- lapply(columns, function(v) ifelse(is.na(v), "NA", sprintf("%.17g", v)))
    lines <<- c(lines, paste(case, seq_along(columns[[1]]), do.call(paste, c(text, sep = ",")),
                             sep = ","))
}
band <- function(q, n) {
    k <- ceiling(n * q)
    cbind(ifelse(k == 0, 0, qbeta(0.025, k, n - k + 1)),
          ifelse(k == n, 1, qbeta(0.975, k + 1, n - k)))
}
quantile_band <- function(x, pos, j) {
    n <- length(x)
    q <- pos[j]
    k_lo <- ceiling(n * pos[1])
    k_hi <- ceiling(n * pos[if (n == 1) 1 else n - 1])
    a <- pbinom(k_lo, n, q)
    b <- 1 - pbinom(k_hi - 1, n, q)
    d <- 0; u <- n + 1
    if (a <= 0.025 && b <= 0.025) {
        d <- qbinom(0.025, n, q) - 1; u <- qbinom(0.975, n, q)
    } else if (a > 0.025 && b <= 0.025) {
        if (a + 0.95 < 1) { u <- qbinom(a + 0.95, n, q); d <- 1 }
    } else if (b > 0.025 && a <= 0.025) {
        if (0.05 - b > 0) { d <- qbinom(0.05 - b, n, q) - 1; u <- n }
    }
    c(if (d > 0 && d <= n) x[d] else NA, if (u > 0 && u <= n) x[u] else NA)
}
for (name in names(data)) {
    x <- data[[name]]
    n <- length(x)
    for (method in 0:4) {
        pos <- positions_of(n, method)[rank(x, ties.method = "max")]
        for (dist in c("N", "U", "E", "L", "X")) {
            if (method == 1 && dist %in% c("E", "L", "X")) next
            add(sprintf("qq_%s_%d_%s", name, method, dist), list(x, quantile_fn[[dist]](pos)))
        }
        b <- band(pos, n)
        add(sprintf("cdf_%s_%d", name, method), list(pos, b[, 1], b[, 2]))
        surv <- c(1, 1 - pos[-n])
        b <- band(surv, n)
        add(sprintf("surv_%s_%d", name, method), list(surv, b[, 1], b[, 2]))
        qb <- t(sapply(1:n, function(j) quantile_band(x, pos, j)))
        add(sprintf("quant_%s_%d", name, method), list(pos, x, qb[, 1], qb[, 2]))
    }
}
m <- min(sapply(data, length))
for (method in 0:4) {
    p <- positions_of(m, method)
    add(sprintf("emp_precip_nile_%d", method),
        lapply(data, function(x) unname(quantile(x, p, type = TYPE[method + 1]))))
}
writeLines(c("case,row,v1,v2,v3,v4", lines), "distplot_reference.csv")
