# edf_reference.R: R's EDF goodness-of-fit statistics on the precip and Nile fixtures.
# Writes edf_reference.csv (case,name,value); the tests read it.
#
# Peers: ks.test (D+ with alternative = "greater", D- with "less", D two-sided) at the given or
# estimated parameters; nortest's lillie.test, cvm.test and ad.test for the normal with both
# parameters estimated (its sd the n - 1 one); goftest's cvm.test and ad.test (estimated =
# FALSE: the plain statistics at the parameters given to them) for the other cases.
# Closed forms from those: Kuiper's V = D+ + D- and Watson's U2 = W2 - n (mean z - 1/2)^2 with
# z = F(x), F the p-function at the parameters (Stephens, in D'Agostino and Stephens, Goodness-
# of-Fit Techniques, 1986, 4.2). The modified forms ("_adj") are Stephens' published
# modifications for each case (ibid., Tables 4.2, 4.7, 4.11, 4.14 and 4.17):
#  - fully specified (the normal at 900 and 170, and the uniform with both ends estimated, whose
#    inner values are uniform on (0, 1) once rescaled): D (sqrt n + 0.12 + 0.11 / sqrt n),
#    V (sqrt n + 0.155 + 0.24 / sqrt n), (W2 - 0.4 / n + 0.6 / n^2)(1 + 1 / n),
#    (U2 - 0.1 / n + 0.1 / n^2)(1 + 0.8 / n);
#  - normal, both estimated: D (sqrt n - 0.01 + 0.85 / sqrt n), V (sqrt n + 0.05 + 0.82 /
#    sqrt n), W2 and U2 times (1 + 0.5 / n), A2 (1 + 0.75 / n + 2.25 / n^2);
#  - exponential, origin and scale estimated (the n - 1 values above the smallest, scale their
#    mean excess): W2 and U2 times (1 + 0.16 / n), A2 (1 + 0.6 / n);
#  - Weibull, scale and shape estimated by maximum likelihood (ml_reference.csv): the extreme-
#    value test of -log x, whose z are 1 - pweibull in reverse order; W2, U2 and A2 times
#    (1 + 0.2 / sqrt n).
# Made with R 4.2.2, nortest 1.0-4 and goftest 1.2-3 (Debian r-base-core, r-cran-nortest,
# r-cran-goftest).
# Run from this folder, after distributions_reference.R: Rscript edf_reference.R
suppressMessages({ library(nortest); library(goftest) })
precip <- read.csv("precip.csv")$precip
nile <- read.csv("nile.csv")$nile
ml <- read.csv("ml_reference.csv")
ml_value <- function(case, name) ml$value[ml$case == case & ml$name == name]
out <- data.frame(case = character(), name = character(), value = numeric())
put <- function(case, values)
    for (name in names(values)) out[nrow(out) + 1, ] <<- list(case, name, values[[name]])

# D+, D-, D, V, W2, U2 and A2 of x against the distribution function cdf (with its parameters).
statistics <- function(x, cdf, ...) {
    ks <- function(side)
        unname(suppressWarnings(ks.test(x, cdf, ..., alternative = side))$statistic)
    n <- length(x)
    w2 <- unname(goftest::cvm.test(x, cdf, ..., estimated = FALSE)$statistic)
    z <- cdf(x, ...)
    list(n = n, dplus = ks("greater"), dminus = ks("less"), d = ks("two.sided"),
         v = ks("greater") + ks("less"), w2 = w2, u2 = w2 - n * (mean(z) - 0.5)^2,
         a2 = unname(goftest::ad.test(x, cdf, ..., estimated = FALSE)$statistic))
}
fully_specified <- function(s) {
    r <- sqrt(s$n)
    for (key in c("dplus", "dminus", "d"))
        s[[paste0(key, "_adj")]] <- s[[key]] * (r + 0.12 + 0.11 / r)
    s$v_adj <- s$v * (r + 0.155 + 0.24 / r)
    s
}

# Normal, both estimated, on Nile: nortest's statistics, and the same figures by ks.test and
# goftest at the mean and the n - 1 standard deviation.
s <- statistics(nile, pnorm, mean(nile), sd(nile))
stopifnot(abs(s$d - lillie.test(nile)$statistic) < 1e-15,
          abs(s$w2 - nortest::cvm.test(nile)$statistic) < 1e-12,
          abs(s$a2 - nortest::ad.test(nile)$statistic) < 1e-12)
n <- s$n; r <- sqrt(n)
s$d_adj <- s$d * (r - 0.01 + 0.85 / r)
s$v_adj <- s$v * (r + 0.05 + 0.82 / r)
s$w2_adj <- s$w2 * (1 + 0.5 / n)
s$u2_adj <- s$u2 * (1 + 0.5 / n)
s$a2_adj <- s$a2 * (1 + 0.75 / n + 2.25 / n^2)
put("nile_normal", s)

# Normal at 900 and 170 on Nile: fully specified.
s <- fully_specified(statistics(nile, pnorm, 900, 170))
n <- s$n
s$w2_adj <- (s$w2 - 0.4 / n + 0.6 / n^2) * (1 + 1 / n)
s$u2_adj <- (s$u2 - 0.1 / n + 0.1 / n^2) * (1 + 0.8 / n)
put("nile_normal_given", s)

# Weibull on precip: the extreme-value test of -log x at the maximum-likelihood estimates, whose
# distribution function at -log x is 1 - pweibull(x).
scale <- ml_value("precip_weibull", "scale")
shape <- ml_value("precip_weibull", "shape")
s <- statistics(-log(precip), function(y) pweibull(exp(-y), shape, scale, lower.tail = FALSE))
factor <- 1 + 0.2 / sqrt(s$n)
for (key in c("w2", "u2", "a2")) s[[paste0(key, "_adj")]] <- s[[key]] * factor
put("precip_weibull", s[c("n", "dplus", "dminus", "d", "v", "w2", "u2", "a2",
                          "w2_adj", "u2_adj", "a2_adj")])

# Exponential on precip, origin the smallest value and scale the mean excess over it: the 69
# values above the smallest.
low <- min(precip)
rest <- sort(precip)[-1]
s <- statistics(rest - low, pexp, 1 / (mean(precip) - low))
n <- s$n
s$w2_adj <- s$w2 * (1 + 0.16 / n)
s$u2_adj <- s$u2 * (1 + 0.16 / n)
s$a2_adj <- s$a2 * (1 + 0.6 / n)
put("precip_exponential", s)

# Uniform on precip, both ends estimated: the values strictly inside them.
inner <- precip[precip > min(precip) & precip < max(precip)]
put("precip_uniform", fully_specified(statistics(inner, punif, min(precip), max(precip))))
write.csv(transform(out, value = sprintf("%.17g", value)), "edf_reference.csv",
          row.names = FALSE, quote = FALSE)
