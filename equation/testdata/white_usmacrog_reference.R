# white_usmacrog_reference.R: White's heteroskedasticity test with cross terms on AER's USMacroG,
# the data and lmtest's figures for equation/views/white_collinearity_test.cpp.
# Made with R 4.2.2, AER 1.2-10, lmtest 0.9-40 (Debian 12):
#   Rscript white_usmacrog_reference.R   (in this folder)
# Writes usmacrog.csv (write.csv of the quarters 1950:1-2000:4 with consumption and dpi) and
# white_usmacrog_reference.txt (name and values per line).
#
# The equation: log consumption on a constant, log disposable income and lagged log
# consumption, 1950:2-2000:4. White's statistic with cross terms is n R^2 of the squared
# residuals on the regressors, their squares and their cross product: the studentized
# Breusch-Pagan statistic of bptest with that variance formula. Its F is the auxiliary
# regression's overall F. The regressors are logarithms near 8, so that the squares and the
# cross product are nearly collinear with the constant and the levels: R keeps all five terms.
suppressMessages(library(AER))
library(lmtest)
data(USMacroG)
d <- as.data.frame(USMacroG)
quarters <- sprintf("%d:%d", floor(time(USMacroG)), cycle(USMacroG))
write.csv(data.frame(obs = quarters, consumption = d$consumption, dpi = d$dpi),
          "usmacrog.csv", row.names = FALSE)

lc <- log(d$consumption)
ly <- log(d$dpi)
n <- length(lc)
y <- lc[2:n]
x <- ly[2:n]
z <- lc[1:(n - 1)]
fit <- lm(y ~ x + z)
bp <- bptest(fit, ~ x + I(x^2) + x:z + z + I(z^2))
aux <- lm(residuals(fit)^2 ~ x + I(x^2) + I(x * z) + z + I(z^2))
f <- summary(aux)$fstatistic

# A truly collinear term: a dummy D, whose square is D itself. The White test without cross
# terms of y on C, x and D has the terms x, x^2, D, D^2; D^2 leaves, and bptest's figures
# are those of the variance formula without it.
dummy <- as.numeric(seq_along(y) %% 3 == 0)
fitd <- lm(y ~ x + dummy)
bpd <- bptest(fitd, ~ x + I(x^2) + dummy)
auxd <- lm(residuals(fitd)^2 ~ x + I(x^2) + dummy)
fd <- summary(auxd)$fstatistic

out <- file("white_usmacrog_reference.txt", "w")
put <- function(name, value) cat(name, sprintf("%.17g", value), "\n", file = out)
cat("# Made by white_usmacrog_reference.R (R 4.2.2, lmtest bptest); name and values per line.\n",
    file = out)
put("white_cross.lm", bp$statistic)
put("white_cross.df", bp$parameter)
put("white_cross.lm_probability", bp$p.value)
put("white_cross.f", f[1])
put("white_cross.f_probability", pf(f[1], f[2], f[3], lower.tail = FALSE))
put("white_cross.observations", length(y))
put("dummy.lm", bpd$statistic)
put("dummy.df", bpd$parameter)
put("dummy.lm_probability", bpd$p.value)
put("dummy.f", fd[1])
put("dummy.f_probability", pf(fd[1], fd[2], fd[3], lower.tail = FALSE))
close(out)
