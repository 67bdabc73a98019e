# specification_tests_reference.R: the reference numbers of the Wald, omitted, redundant and RESET
# tests (equation/views/wald_view_test.cpp, equation/views/variable_tests_test.cpp and
# tests/equation/wald.prg), computed by R and written to specification_tests_reference.txt, one
# name and its value per line.
#
# Made with R 4.2.2, car 3.1-1, lmtest 0.9-40 (Debian's r-base-core, r-cran-car, r-cran-lmtest).
# Rerun from this folder: Rscript specification_tests_reference.R
#
# The data, 40 annual observations (1961-2000), as the command program builds them:
#   series tt = @trend(1960)    (1, 2, ..., 40)
#   series x = tt/10 + @sin(tt)
#   series z = @cos(2*tt)
#   series w = @sin(3*tt)
#   series y = 1 + 0.5*x + 0.3*@sin(tt^2)
#   equation eq1.ls y c x z w
#   equation eq0.ls y c x
# The Wald test from car::linearHypothesis, the delta method's value and standard error from
# car::deltaMethod, the nested models from anova and lmtest::lrtest, RESET from lmtest::resettest
# with the fitted values' powers and its likelihood ratio from lrtest of the extended regression.
suppressPackageStartupMessages({
    library(car)
    library(lmtest)
})

tt <- 1:40
x <- tt / 10 + sin(tt)
z <- cos(2 * tt)
w <- sin(3 * tt)
y <- 1 + 0.5 * x + 0.3 * sin(tt^2)
d40 <- data.frame(y, x, z, w)

eq1 <- lm(y ~ x + z + w, data = d40)
eq0 <- lm(y ~ x, data = d40)
out <- "# Made by specification_tests_reference.R; name and value per line."
put <- function(name, value) out <<- c(out, sprintf("%s %.17g", name, as.numeric(value)))

b <- coef(eq1)
se <- sqrt(diag(vcov(eq1)))
for (i in 1:4) put(paste0("eq1.b", i), b[i])
for (i in 1:4) put(paste0("eq1.se", i), se[i])
put("eq1.ssr", deviance(eq1))
put("eq1.loglik", logLik(eq1))
put("eq0.ssr", deviance(eq0))
put("eq0.loglik", logLik(eq0))

# C(3) = 0, C(4) = 0.
f <- linearHypothesis(eq1, c("z = 0", "w = 0"), test = "F")
chi <- linearHypothesis(eq1, c("z = 0", "w = 0"), test = "Chisq")
put("wald.f", f$F[2])
put("wald.f_probability", f$`Pr(>F)`[2])
put("wald.chi_square", chi$Chisq[2])
put("wald.chi_square_probability", chi$`Pr(>Chisq)`[2])
put("wald.value3", b["z"])
put("wald.se3", se["z"])
put("wald.value4", b["w"])
put("wald.se4", se["w"])

# C(2) * C(3) = 0 by the delta method: F(1, n - k) is the squared ratio.
delta <- deltaMethod(eq1, "x * z")
ratio <- (delta$Estimate / delta$SE)^2
put("delta.value", delta$Estimate)
put("delta.se", delta$SE)
put("delta.f", ratio)
put("delta.f_probability", pf(ratio, 1, df.residual(eq1), lower.tail = FALSE))

# EQ0 against EQ1: the omitted Z and W (or the redundant ones).
nested <- anova(eq0, eq1)
lr <- lrtest(eq0, eq1)
put("nested.f", nested$F[2])
put("nested.f_probability", nested$`Pr(>F)`[2])
put("nested.lr", lr$Chisq[2])
put("nested.lr_probability", lr$`Pr(>Chisq)`[2])

# RESET with 2 fitted terms (squares and cubes) and with 1.
fitted1 <- fitted(eq1)
for (terms in c(2, 1)) {
    reset <- resettest(eq1, power = 2:(terms + 1), type = "fitted")
    extended <- if (terms == 2) lm(y ~ x + z + w + I(fitted1^2) + I(fitted1^3), data = d40) else
        lm(y ~ x + z + w + I(fitted1^2), data = d40)
    lr <- lrtest(eq1, extended)
    key <- paste0("reset", terms)
    put(paste0(key, ".f"), reset$statistic)
    put(paste0(key, ".f_probability"), reset$p.value)
    put(paste0(key, ".lr"), lr$Chisq[2])
    put(paste0(key, ".lr_probability"), lr$`Pr(>Chisq)`[2])
}
writeLines(out, "specification_tests_reference.txt")
