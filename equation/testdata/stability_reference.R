# stability_reference.R: the Chow tests and recursive least squares of stability_reference.py,
# for anyone who wants to check its values in R (strucchange). Not run by the build; the tests
# read stability_reference.txt, which stability_reference.py writes.
library(strucchange)

tt <- 1:40
x <- tt / 10 + sin(tt)
y <- 1 + 0.5 * x + 0.3 * sin(tt^2)
eq0 <- lm(y ~ x)

# Chow breakpoint test at 1981 (observation 21): F(2, 36) = 0.500582.
print(sctest(y ~ x, type = "Chow", point = 20))

# Breakpoints 1971 and 1991: pieces 1-10, 11-30, 31-40.
pieces <- list(1:10, 11:30, 31:40)
s <- sum(sapply(pieces, function(p) sum(resid(lm(y[p] ~ x[p]))^2)))
ssr <- sum(resid(eq0)^2)
n <- 40; k <- 2; m <- 2
f <- ((ssr - s) / (m * k)) / (s / (n - (m + 1) * k))
lr <- 2 * (-n / 2 * (2.837877 + log(s / n)) - as.numeric(logLik(eq0)))
print(c(f = f, p = pf(f, m * k, n - (m + 1) * k, lower.tail = FALSE), lr = lr,
        p_lr = pchisq(lr, m * k, lower.tail = FALSE)))

# Chow forecast test from 1991: the fit over 1-30.
short <- lm(y[1:30] ~ x[1:30])
s1 <- sum(resid(short)^2)
f <- ((ssr - s1) / 10) / (s1 / 28)
lr <- 2 * (-n / 2 * (2.837877 + log(s1 / n)) - as.numeric(logLik(eq0)))
print(c(f = f, p = pf(f, 10, 28, lower.tail = FALSE), lr = lr,
        p_lr = pchisq(lr, 10, lower.tail = FALSE)))

# Recursive residuals (1963-2000), the CUSUM path scaled by sqrt(38), the CUSUM of squares.
w <- recresid(y ~ x)
print(tail(w, 1))                                          # -0.227242
print(tail(efp(y ~ x, type = "Rec-CUSUM")$process, 1) * sqrt(38))  # -4.378393
print(cumsum(w^2) / sum(w^2))
