# residual_tests_reference.R: the reference numbers of the Breusch-Godfrey, White and ARCH LM
# tests and of the gradients of a least-squares equation (equation/views/residual_tests_test.cpp
# and tests/equation/residual_tests.prg), computed by R and written to
# residual_tests_reference.txt, one name and its value per line.
#
# Made with R 4.2.2 and lmtest 0.9-40 (Debian's r-base-core, r-cran-lmtest, r-cran-aer).
# Rerun from this folder: Rscript residual_tests_reference.R
#
# The data, 40 annual observations (1961-2000), as the command program builds them:
#   series tt = @trend(1960)    (1, 2, ..., 40)
#   series x = tt/10 + @sin(tt)
#   series z = @cos(2*tt)
#   series w = @sin(3*tt)
#   series y = 1 + 0.5*x + 0.3*@sin(tt^2)
#   equation eq1.ls y c x z w
#
# - Breusch-Godfrey with 1 and 2 lags: lmtest::bgtest with fill = 0 (lagged residuals before the
#   first observation are 0), type "F" (F with (p, n - k - p) df) and "Chisq" (n R^2, p df).
# - White without and with cross terms: lmtest::bptest with studentize = TRUE (Koenker's form,
#   n R^2 of the squared residuals on the variance regressors) and the regressors' levels,
#   squares and cross products; the F is summary.lm's F of that auxiliary regression.
# - ARCH with 1 and 2 lags: the auxiliary regression of e^2 on a constant and its own lags over
#   the observations where every lag exists (lm drops the first q); n R^2 and summary.lm's F.
# - Breusch-Godfrey of the two-stage estimates of y on C and X with the instruments C Z W TT
#   (AER::ivreg): the residuals y - b1 - b2 x regressed on C, the first-stage fitted values of X
#   and two lagged residuals (0 before the first observation); n R^2 with 2 df. lmtest has no
#   form of the test for instrumental variables; this auxiliary regression (fitted values of the
#   endogenous regressor, not the regressor) is the one the program's documentation gives.
# - Gradients of the sum of squares at the estimates: -2 e_t x_ti at 1961, 1980 and 2000.
suppressPackageStartupMessages({
    library(lmtest)
    library(AER)
})

tt <- 1:40
x <- tt / 10 + sin(tt)
z <- cos(2 * tt)
w <- sin(3 * tt)
y <- 1 + 0.5 * x + 0.3 * sin(tt^2)
d40 <- data.frame(y, x, z, w, tt)
n <- nrow(d40)

eq1 <- lm(y ~ x + z + w, data = d40)
e <- residuals(eq1)
out <- "# Made by residual_tests_reference.R; name and value per line."
put <- function(name, value) out <<- c(out, sprintf("%s %.17g", name, as.numeric(value)))

for (p in 1:2) {
    f <- bgtest(eq1, order = p, type = "F", fill = 0)
    lm <- bgtest(eq1, order = p, type = "Chisq", fill = 0)
    put(sprintf("bg%d.f", p), f$statistic)
    put(sprintf("bg%d.f_probability", p), f$p.value)
    put(sprintf("bg%d.lm", p), lm$statistic)
    put(sprintf("bg%d.lm_probability", p), lm$p.value)
}

# Two-stage least squares and its auxiliary regression.
iv <- ivreg(y ~ x | z + w + tt, data = d40)
xhat <- fitted(lm(x ~ z + w + tt, data = d40))
et <- d40$y - coef(iv)[1] - coef(iv)[2] * d40$x
stopifnot(all.equal(unname(et), unname(residuals(iv)), tolerance = 1e-14))
lag1 <- c(0, et[1:(n - 1)])
lag2 <- c(0, 0, et[1:(n - 2)])
aux <- lm(et ~ xhat + lag1 + lag2)
bgtsls <- n * summary(aux)$r.squared
put("bgtsls.lm", bgtsls)
put("bgtsls.lm_probability", pchisq(bgtsls, 2, lower.tail = FALSE))

e2 <- e^2
white <- list(
    white = ~ x + I(x^2) + z + I(z^2) + w + I(w^2),
    whitec = ~ x + I(x^2) + I(x * z) + I(x * w) + z + I(z^2) + I(z * w) + w + I(w^2))
for (name in names(white)) {
    bp <- bptest(eq1, white[[name]], data = d40, studentize = TRUE)
    aux <- lm(update(white[[name]], e2 ~ .), data = cbind(d40, e2 = e2))
    fs <- summary(aux)$fstatistic
    put(paste0(name, ".f"), fs["value"])
    put(paste0(name, ".f_probability"), pf(fs["value"], fs["numdf"], fs["dendf"], lower.tail = FALSE))
    put(paste0(name, ".lm"), bp$statistic)
    put(paste0(name, ".lm_probability"), bp$p.value)
}

for (q in 1:2) {
    lags <- sapply(1:q, function(j) c(rep(NA, j), e2[1:(n - j)]))
    aux <- lm(e2 ~ lags)
    s <- summary(aux)
    used <- nobs(aux)
    fs <- s$fstatistic
    lmstat <- used * s$r.squared
    put(sprintf("arch%d.n", q), used)
    put(sprintf("arch%d.f", q), fs["value"])
    put(sprintf("arch%d.f_probability", q), pf(fs["value"], fs["numdf"], fs["dendf"], lower.tail = FALSE))
    put(sprintf("arch%d.lm", q), lmstat)
    put(sprintf("arch%d.lm_probability", q), pchisq(lmstat, q, lower.tail = FALSE))
}

X <- model.matrix(eq1)
for (t in c(1, 20, 40))
    for (i in 1:4) put(sprintf("grad%d.obs%d", i, t), -2 * e[t] * X[t, i])
writeLines(out, "residual_tests_reference.txt")
