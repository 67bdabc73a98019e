# nelson_plosser_reference.R: the unit-root tests of the Nelson-Plosser (1982) annual US series
# as R's urca, tseries and sandwich packages give them.
#
# Made with R 4.2.2, urca 1.3-3, tseries 0.10-53, sandwich 3.0-2 (Debian packages r-base-core,
# r-cran-urca, r-cran-tseries, r-cran-sandwich). Rerun from this folder:
#
#     Rscript nelson_plosser_reference.R
#
# Writes nelson_plosser.csv (urca's nporg, 1860-1970, NA where a series has not begun) and
# nelson_plosser_urca.txt: one line per record, a key and its numbers (%.17g). Every test runs
# on the logarithm of a series (as Nelson and Plosser did) except the bond yield bnd, over the
# years the series exists. Keys name the series with "." written "_".
#
# How the options map (the program's words in brackets):
# - ur.df(type none/drift/trend, lags = p) [ADF, EXOG=N/C/T, LAG=p]: the same regression over the
#   same years; urca's trend tt is the observation's index less one, the program's @TREND at the
#   series' first year: the same numbers, so every coefficient compares.
#   ur.df(lags = m, selectlags = AIC/BIC) chooses among lags 1..m (never 0) on the sample of m
#   lags [INFO=AIC/SIC, MINLAG=1, MAXLAG=m]; urca then reports the statistic on that common
#   sample, the program re-estimates over every year the chosen lag allows, which ur.df with the
#   chosen lag fixed gives ("adfselfixed").
# - ur.pp(type Z-tau, model constant/trend, lags short/long) [PP, EXOG=C/T, B=l]: urca's
#   truncation lag l weights lag j by 1 - j/(l + 1), the program's Bartlett kernel of bandwidth l
#   likewise. tseries' pp.test (trend only) and urca's Z-alpha give the second statistic.
# - ur.kpss(type mu/tau, lags short/long) [KPSS, EXOG=C/T, B=l]: the same Bartlett weights.
# - ur.ers(type DF-GLS, model constant/trend, lag.max = p) [DFGLS, EXOG=C/T, LAG=p]; its GLS
#   detrended series yd is the program's GLSResid. The Ng-Perron sums come from yd and the DF-GLS
#   regression [NP, HAC=ARGLS, B=p].
# - ur.ers(type P-test, lag.max = 4) chooses the autoregression's lag by BIC; [ERS, HAC=ARDT, B=
#   that lag]. urca divides the autoregression's SSR by n - k where the program divides by n.
# - sandwich: lrvar (Newey-West, lag l) gives the Bartlett long-run variance of the PP and KPSS
#   residuals; kernHAC, bwNeweyWest and bwAndrews the kernels and bandwidths (prewhite = FALSE,
#   adjust = FALSE). sandwich's kernel at bandwidth B weights lag j by k(j / B): the program's
#   truncated and quadratic-spectral kernels at bandwidth b are sandwich's at B = b, its Bartlett,
#   Parzen and Tukey-Hanning kernels (x = j / (b + 1)) sandwich's at B = b + 1.
suppressMessages({
    library(urca)
    library(tseries)
    library(sandwich)
})

data(nporg, package = "urca")
write.csv(nporg, "nelson_plosser.csv", row.names = FALSE)

out <- character(0)
put <- function(key, values) {
    out <<- c(out, paste(c(key, sprintf("%.17g", as.numeric(values))), collapse = " "))
}
coefficient <- function(reg, name) unname(coef(reg)[name, 1])

series_names <- setdiff(names(nporg), "year")
for (name in series_names) {
    raw <- nporg[[name]]
    y <- if (name == "bnd") raw[!is.na(raw)] else log(raw[!is.na(raw)])
    n <- length(y)
    key <- gsub(".", "_", name, fixed = TRUE)
    put(paste0("range.", key), c(nporg$year[!is.na(raw)][1], n))

    # ADF with fixed lags: T, tau, then the coefficients in the program's order
    # y(-1), D(y(-1)) .. D(y(-p)), C, trend.
    adf_fixed <- function(x, type, p) {
        r <- ur.df(x, type = type, lags = p, selectlags = "Fixed")
        reg <- r@testreg
        b <- coefficient(reg, "z.lag.1")
        if (p > 0) b <- c(b, coef(reg)[paste0("z.diff.lag", if (p > 1) 1:p else ""), 1])
        if (type != "none") b <- c(b, coefficient(reg, "(Intercept)"))
        if (type == "trend") b <- c(b, coefficient(reg, "tt"))
        c(length(residuals(reg)), r@teststat[1], b)
    }
    for (type in c("none", "drift", "trend"))
        for (p in c(0, 1, 4))
            put(paste("adf", key, type, p, sep = "."), adf_fixed(y, type, p))

    # ADF lag choice: the maximum by the rule trunc(12 (T/100)^0.25) of the level or the first
    # difference; the chosen lag, urca's statistic on the selection sample, and T and tau with
    # the chosen lag fixed.
    for (d in 0:1) {
        x <- if (d == 0) y else diff(y)
        m <- trunc(12 * (length(x) / 100)^0.25)
        for (type in c("none", "drift", "trend"))
            for (crit in c("AIC", "BIC")) {
                r <- ur.df(x, type = type, lags = m, selectlags = crit)
                chosen <- sum(grepl("^z.diff.lag", rownames(coef(r@testreg))))
                fixed <- adf_fixed(x, type, chosen)
                put(paste("adfsel", key, type, crit, d, sep = "."),
                    c(m, chosen, r@teststat[1], fixed[1], fixed[2]))
            }
    }

    # The lag choice of a test sample from 1900 whose lags reach back into the years before it:
    # ur.df on the series from 1900 - m - 1, m = trunc(12 (71/100)^0.25) = 11.
    if (nporg$year[!is.na(raw)][1] <= 1888) {
        x <- y[nporg$year[!is.na(raw)] >= 1888]
        for (type in c("drift", "trend"))
            for (crit in c("AIC", "BIC")) {
                r <- ur.df(x, type = type, lags = 11, selectlags = crit)
                put(paste("adfsel1900", key, type, crit, sep = "."),
                    c(11, sum(grepl("^z.diff.lag", rownames(coef(r@testreg))))))
            }
    }

    # Phillips-Perron Z-tau and Z-alpha, both models, both truncation lags: T, l, urca Z-tau,
    # urca Z-alpha, the coefficient of y(-1) less one and its standard error, the trend's
    # coefficient (trend model), gamma0 = SSR/T, sandwich's Bartlett long-run variance of the
    # residuals, and for the trend model tseries' Z(t_alpha) and Z(alpha).
    for (model in c("constant", "trend"))
        for (lags in c("short", "long")) {
            tau <- ur.pp(y, type = "Z-tau", model = model, lags = lags)
            alpha <- ur.pp(y, type = "Z-alpha", model = model, lags = lags)
            reg <- tau@testreg
            res <- tau@res
            T <- length(res)
            l <- tau@lag
            f0 <- T * lrvar(res, type = "Newey-West", lag = l, prewhite = FALSE, adjust = FALSE)
            values <- c(T, l, tau@teststat, alpha@teststat, coefficient(reg, "y.l1") - 1,
                        coef(reg)["y.l1", 2], if (model == "trend") coefficient(reg, "trend") else NA,
                        sum(res^2) / T, f0)
            if (model == "trend") {
                lshort <- lags == "short"
                values <- c(values, suppressWarnings(c(
                            pp.test(y, type = "Z(t_alpha)", lshort = lshort)$statistic,
                            pp.test(y, type = "Z(alpha)", lshort = lshort)$statistic)))
            }
            put(paste("pp", key, model, lags, sep = "."), values)
        }

    # KPSS: T, l, urca's LM, gamma0, sandwich's Bartlett long-run variance, tseries' LM.
    for (type in c("mu", "tau"))
        for (lags in c("short", "long")) {
            r <- ur.kpss(y, type = type, lags = lags)
            res <- r@res
            f0 <- n * lrvar(res, type = "Newey-West", lag = r@lag, prewhite = FALSE, adjust = FALSE)
            tk <- suppressWarnings(kpss.test(y, null = if (type == "mu") "Level" else "Trend",
                                             lshort = lags == "short"))
            put(paste("kpss", key, type, lags, sep = "."),
                c(n, r@lag, r@teststat, sum(res^2) / n, f0, tk$statistic))
        }

    # s2 / (1 - sum of the lag coefficients)^2 of a ur.df regression, s2 = SSR/T.
    ar_variance <- function(reg, p) {
        res <- residuals(reg)
        lag_sum <- sum(coef(reg)[paste0("z.diff.lag", if (p > 1) 1:p else ""), 1])
        sum(res^2) / length(res) / (1 - lag_sum)^2
    }

    # DF-GLS: T of the regression, tau, the coefficients (yd(-1), the lags); then the Ng-Perron
    # sums of yd over the n years: y_T, the sum of squares of all but the last, and the
    # autoregressive spectral variance SSR/T / (1 - sum of the lag coefficients)^2 of the same
    # regression. The detrended series itself under "gls".
    for (model in c("constant", "trend")) {
        for (p in c(0, 1, 2, 4)) {
            r <- ur.ers(y, type = "DF-GLS", model = model, lag.max = p)
            reg <- r@testreg
            res <- residuals(reg)
            b <- coef(reg)[, 1]
            lag_sum <- if (p > 0) sum(b[-1]) else 0
            f0 <- sum(res^2) / length(res) / (1 - lag_sum)^2
            yd <- r@yd
            put(paste("dfgls", key, model, p, sep = "."),
                c(length(res), r@teststat, b, yd[n], sum(yd[-n]^2), f0))
        }
        put(paste("gls", key, model, sep = "."), ur.ers(y, type = "DF-GLS", model = model)@yd)
        # ERS point-optimal: the lag BIC chose (1..4), urca's P, the regression's observations and
        # coefficient count.
        r <- ur.ers(y, type = "P-test", model = model, lag.max = 4)
        put(paste("ers", key, model, sep = "."),
            c(r@lag, r@teststat, n - 1 - r@lag, 2 + r@lag))
        # The point-optimal statistic's parts as Elliott, Rothenberg and Stock define them:
        # abar = 1 + cbar/n; S(abar), the SSR of the quasi-differenced regression, is the sum of
        # squares of urca's yd quasi-differenced (its first value kept); S(1) in closed form (with
        # abar = 1 the first row fits exactly): the sum of squared differences, about their mean
        # with a trend; f0 = SSR/T / (1 - sum of the lag coefficients)^2 of ur.df's regression
        # with the terms at urca's chosen lag and at 2 lags.
        yd <- ur.ers(y, type = "DF-GLS", model = model)@yd
        abar <- 1 + (if (model == "constant") -7 else -13.5) / n
        s_abar <- yd[1]^2 + sum((yd[-1] - abar * yd[-n])^2)
        dy <- diff(y)
        s_one <- if (model == "constant") sum(dy^2) else sum((dy - mean(dy))^2)
        df_type <- if (model == "constant") "drift" else "trend"
        put(paste("ersparts", key, model, sep = "."),
            c(abar, s_abar, s_one,
              ar_variance(ur.df(y, type = df_type, lags = r@lag)@testreg, r@lag),
              ar_variance(ur.df(y, type = df_type, lags = 2)@testreg, 2)))
    }

    # Autoregressive spectral variances with 2 lags, s2 = SSR/T: kind 5 the Dickey-Fuller
    # regression with its terms (ur.df drift/trend); kind 6 ur.df without terms on the residuals
    # of y on the terms (lm).
    t <- seq_len(n)
    demeaned <- residuals(lm(y ~ 1))
    detrended <- residuals(lm(y ~ t))
    put(paste("ar", key, sep = "."),
        c(ar_variance(ur.df(y, type = "drift", lags = 2)@testreg, 2),
          ar_variance(ur.df(demeaned, type = "none", lags = 2)@testreg, 2),
          ar_variance(ur.df(y, type = "trend", lags = 2)@testreg, 2),
          ar_variance(ur.df(detrended, type = "none", lags = 2)@testreg, 2)))

    # Kernels on the trend residuals e (lm(y ~ t)), n observations: the five kernels at
    # bandwidth 4 (truncated, Tukey-Hanning, Bartlett, Parzen, quadratic spectral); the
    # Newey-West bandwidths (Bartlett, Parzen, QS) and the estimates at the floored bandwidths
    # (QS unfloored); the AR(1) of e without intercept (ar.ols: rho, innovation variance) and
    # sandwich's Andrews bandwidths of the five kernels (its AR(1) has an intercept).
    e <- detrended
    kernel_names <- c("Truncated", "Tukey-Hanning", "Bartlett", "Parzen", "Quadratic Spectral")
    shift <- c(0, 1, 1, 1, 0)
    long_run <- function(kernel, b)
        n * lrvar(e, type = "Andrews", kernel = kernel_names[kernel + 1],
                  bw = b + shift[kernel + 1], prewhite = FALSE, adjust = FALSE)
    put(paste("kernel4", key, sep = "."), sapply(0:4, long_run, b = 4))
    nw <- sapply(kernel_names[3:5], function(k) bwNeweyWest(as.matrix(e), kernel = k, prewhite = FALSE))
    bw <- c(floor(nw[1:2]), nw[3])
    put(paste("neweywest", key, sep = "."), c(nw, bw, sapply(2:4, function(k) long_run(k, bw[k - 1]))))
    a <- ar.ols(e, order.max = 1, aic = FALSE, demean = FALSE, intercept = FALSE)
    andrews <- sapply(kernel_names, function(k) bwAndrews(as.matrix(e), kernel = k, prewhite = FALSE))
    put(paste("andrews", key, sep = "."),
        c(a$ar[1], a$var.pred, andrews, long_run(0, andrews[1]), long_run(4, andrews[5])))

    # The ERS and Ng-Perron kernel path: the residuals of the Dickey-Fuller regression without
    # lags (ur.df drift/trend) of the OLS-demeaned or -detrended series; the Newey-West Bartlett
    # bandwidth, floored, and the estimate with it.
    for (model in c("constant", "trend")) {
        yd1 <- if (model == "constant") demeaned else detrended
        res <- ur.df(yd1, type = if (model == "constant") "drift" else "trend", lags = 0)@res
        b <- floor(bwNeweyWest(as.matrix(res), kernel = "Bartlett", prewhite = FALSE))
        put(paste("zerofreq", key, model, sep = "."),
            c(b, length(res) * lrvar(res, type = "Newey-West", lag = b, prewhite = FALSE,
                                     adjust = FALSE)))
    }
}

writeLines(out, "nelson_plosser_urca.txt")
