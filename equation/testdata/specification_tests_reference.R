# specification_tests_reference.R: the values of specification_tests_reference.txt computed in R,
# for anyone who wants to check them there (lm, car, lmtest). Not run by the build; the Python
# script of the same name computes the committed values from textbook formulas.
library(car)
library(lmtest)

tt <- 1:40
x <- tt / 10 + sin(tt)
z <- cos(2 * tt)
w <- sin(3 * tt)
y <- 1 + 0.5 * x + 0.3 * sin(tt^2)
d40 <- data.frame(y, x, z, w)

eq1 <- lm(y ~ x + z + w, data = d40)
eq0 <- lm(y ~ x, data = d40)
options(digits = 17)

print(coef(eq1))
print(linearHypothesis(eq1, c("z = 0", "w = 0"), test = "F"))
print(linearHypothesis(eq1, c("z = 0", "w = 0"), test = "Chisq"))
print(sqrt(diag(vcov(eq1)))[c("z", "w")])
print(deltaMethod(eq1, "x * z"))
print(anova(eq0, eq1))
print(lrtest(eq0, eq1))
print(resettest(eq1, power = 2:3, type = "fitted"))
print(resettest(eq1, power = 2, type = "fitted"))
eq1r <- lm(y ~ x + z + w + I(fitted(eq1)^2) + I(fitted(eq1)^3), data = d40)
print(lrtest(eq1, eq1r))
