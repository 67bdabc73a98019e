# stability_reference.R: the reference numbers of the Chow tests and recursive least squares
# (equation/views/stability_tests_test.cpp, equation/views/recursive_least_squares_test.cpp and
# tests/equation/stability.prg), computed by R and written to stability_reference.txt, one name
# and its numbers per line.
#
# Made with R 4.2.2, strucchange 1.5-3, lmtest 0.9-40 (Debian's r-base-core, r-cran-strucchange,
# r-cran-lmtest). Rerun from this folder: Rscript stability_reference.R
#
# The data, 40 annual observations (1961-2000), as the command program builds them:
#   series tt = @trend(1960)    (1, 2, ..., 40)
#   series x = tt/10 + @sin(tt)
#   series y = 1 + 0.5*x + 0.3*@sin(tt^2)
#   equation eq0.ls y c x
# with ys = y + 0.6 (tt > 30), whose forecast tests reject, and z = cos(tt) (0 over 1961-1965)
# for a rank-deficient start.
#
# - Chow breakpoint test: the F of anova between EQ0 and the regression with its coefficients
#   free in each piece (strucchange::sctest for one breakpoint), the likelihood ratio of
#   lmtest::lrtest between the same two. The program writes that likelihood ratio with the
#   constant 2.837877 for 1 + ln(2 pi); the test adds n (1 + ln(2 pi) - 2.837877) to R's.
# - Chow forecast test from 1991 and the N-step tests: anova and lrtest between EQ0 and EQ0 with
#   a dummy for each forecast observation (its SSR is that of the fit before them).
# - The breakpoint test of equations with one regressor: R's Nile flows (datasets::Nile,
#   1871-1970, written to nile.csv) on a constant alone, broken at 1899 (sctest's point 28), and
#   D40's y on x without a constant, broken at 1981: their F, which needs no F-statistic of the
#   equation itself.
# - One-step forecast test at t: the t test of a dummy for observation t in lm over 1..t.
# - Recursive residuals from strucchange::recresid, the CUSUM from efp(type = "Rec-CUSUM") (its
#   process times sqrt(T - k)) with the 5% bound of strucchange's boundary, the coefficients and
#   their standard errors from lm over 1..t, the cumulated squares of the recursive residuals.
suppressPackageStartupMessages({
    library(strucchange)
    library(lmtest)
})

tt <- 1:40
x <- tt / 10 + sin(tt)
y <- 1 + 0.5 * x + 0.3 * sin(tt^2)
z <- ifelse(tt > 5, cos(tt), 0)
ys <- y + 0.6 * (tt > 30)
n <- 40
k <- 2
out <- "# Made by stability_reference.R; name and values per line."
put <- function(name, values) {
    out <<- c(out, paste(name, paste(ifelse(is.na(values), "NA",
                                            sprintf("%.17g", as.numeric(values))),
                                     collapse = " ")))
}

eq0 <- lm(y ~ x)
put("eq0.ssr", deviance(eq0))
put("eq0.loglik", logLik(eq0))
put("eq0.b", coef(eq0))
put("eq0.se_regression", summary(eq0)$sigma)

# Breakpoints: the pieces' regressions as one with interactions.
breakpoint <- function(name, starts) {
    piece <- factor(findInterval(tt, starts))
    pieces <- lm(y ~ piece * x)
    f <- anova(eq0, pieces)
    lr <- lrtest(eq0, pieces)
    put(paste0(name, ".f"), c(f$F[2], f$`Pr(>F)`[2]))
    put(paste0(name, ".lr"), c(lr$Chisq[2], lr$`Pr(>Chisq)`[2]))
}
breakpoint("chow_1971_1991", c(11, 31))
breakpoint("chow_1981", 21)
chow <- sctest(y ~ x, type = "Chow", point = 20)
stopifnot(abs(chow$statistic - as.numeric(strsplit(out[grep("^chow_1981.f ", out)],
                                                         " ")[[1]][2])) < 1e-12)

# One regressor: the Nile on a constant (sctest, checked against anova), y on x alone.
nile <- as.numeric(Nile)
write.csv(data.frame(year = 1871:1970, nile = nile), "nile.csv", row.names = FALSE)
nile_pooled <- lm(nile ~ 1)
nile_pieces <- lm(nile ~ factor(1871:1970 >= 1899))
nile_f <- anova(nile_pooled, nile_pieces)
nile_chow <- sctest(Nile ~ 1, type = "Chow", point = 28)
stopifnot(abs(nile_chow$statistic - nile_f$F[2]) < 1e-9)
nile_lr <- lrtest(nile_pooled, nile_pieces)
put("nile_chow_1899.f", c(nile_f$F[2], nile_f$`Pr(>F)`[2]))
put("nile_chow_1899.lr", c(nile_lr$Chisq[2], nile_lr$`Pr(>Chisq)`[2]))
origin <- lm(y ~ x - 1)
origin_pieces <- lm(y ~ factor(tt >= 21):x - 1)
origin_f <- anova(origin, origin_pieces)
origin_lr <- lrtest(origin, origin_pieces)
put("origin_chow_1981.f", c(origin_f$F[2], origin_f$`Pr(>F)`[2]))
put("origin_chow_1981.lr", c(origin_lr$Chisq[2], origin_lr$`Pr(>Chisq)`[2]))

# Forecast test: EQ0 with a dummy for each observation from 'from' on; NA without any.
forecast_test <- function(yy, from) {
    if (from > n) return(c(NA, NA, NA, NA))
    dummies <- sapply(from:n, function(t) as.numeric(tt == t))
    restricted <- lm(yy ~ x)
    free <- lm(yy ~ x + dummies)
    f <- anova(restricted, free)
    lr <- lrtest(restricted, free)
    c(f$F[2], f$`Pr(>F)`[2], lr$Chisq[2], lr$`Pr(>Chisq)`[2])
}
test <- forecast_test(y, 31)
put("chowforecast_1991.f", test[1:2])
put("chowforecast_1991.lr", test[3:4])
put("chowforecast_1991.short_b", coef(lm(y[1:30] ~ x[1:30])))

# Recursive least squares from 1963 (the first k observations fit exactly).
w <- recresid(y ~ x)
put("rls.w", w)
fits <- lapply(3:n, function(t) summary(lm(y[1:t] ~ x[1:t])))
put("rls.s", sapply(fits, function(s) s$sigma))
for (j in 1:2) {
    put(paste0("rls.b", j), sapply(fits, function(s) coef(s)[j, 1]))
    put(paste0("rls.se", j), sapply(fits, function(s) coef(s)[j, 2]))
}
m <- length(w)
cusum <- efp(y ~ x, type = "Rec-CUSUM")
path <- as.vector(cusum$process)[-1] * sqrt(m)
stopifnot(max(abs(path - cumsum(w) / sd(w))) < 1e-12)
put("cusum.w", path)
# boundary(): the 5% line lambda (1 + 2 t) of the scaled process over t = 0 .. 1.
line <- as.vector(boundary(cusum, alpha = 0.05))[-1]
put("cusum.bound", line * sqrt(m))
put("cusum.lambda", line[1] / (1 + 2 / m))
put("cusumsq.s", cumsum(w^2) / sum(w^2))

# One-step and N-step forecast tests by observation, 1963-2000.
onestep <- function(yy) sapply(3:n, function(t) {
    if (t - 1 <= k) return(NA)
    dummy <- as.numeric(seq_len(t) == t)
    coef(summary(lm(yy[1:t] ~ x[1:t] + dummy)))["dummy", 4]
})
nstep <- function(yy) sapply(3:n, function(t) forecast_test(yy, t + 1)[2])
put("onestep.p", onestep(y))
put("nstep.p", nstep(y))
put("shift.onestep.p", onestep(ys))
put("shift.nstep.p", nstep(ys))

# Z is 0 over 1961-1965: the first window of full rank is 1961-1966.
wz <- recresid(cbind(1, x, z), y, start = 7)
put("eqz.w_1967", wz[1])
put("eqz.w_2000", wz[length(wz)])
eqz <- lm(y ~ x + z)
put("eqz.se_regression", summary(eqz)$sigma)
put("eqz.b", coef(eqz))
writeLines(out, "stability_reference.txt")
