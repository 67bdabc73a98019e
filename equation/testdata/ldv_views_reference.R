# ldv_views_reference.R: the reference numbers of the binary, ordered and censored equation views
# (equation/views/ldv_views_test.cpp and tests/equation/ldv_views.prg), written to
# ldv_views_reference.csv (name,value).
#
# Made with R 4.2.2, MASS 7.3-58.2 and ordinal 2022.11-16 (Debian's r-base-core, r-cran-mass,
# r-cran-ordinal). Rerun from this folder: Rscript ldv_views_reference.R
#
# The data, 1961-2000 (tt = 1..40), as tests/equation/ldv_views.prg builds them:
#   x = tt/10 + sin(tt), z = cos(2 tt), y = 1 + 0.5 x + 0.3 sin(tt^2),
#   v = 0.3 sin(tt^2) + 0.1 z, yb = (v > 0), yo = (v > -0.15) + (v > 0.15),
#   yc = (y - 1.8) (y > 1.8).
# - The probit of yb on C, X, Z: ordinal::clm on the two categories (Newton steps, gradient to
#   1e-12; its threshold is minus the constant), checked against glm's probit to 1e-7: glm's
#   scoring iterations stop on the deviance's change, 5e-9 short of the maximum in the
#   coefficients, and clm's Newton steps run on to 12 digits.
# - Counts, means and standard deviations (divisor n - 1) by category and censoring class:
#   table, mean and sd.
# - The prediction table at the cutoff 0.5 and its expectation block, from glm's fitted
#   probabilities: the classification counts, the expected counts sum p and sum (1 - p), the
#   per cent correct of the fitted model, (m0 - sum_{y=0} p) + sum_{y=1} p over n, and of the
#   constant-probability model m0 (1 - pbar) + m1 pbar, with the total gain their difference and
#   the per cent gain that difference over the constant model's expected incorrect count. These
#   are arithmetic on the peer's probabilities; no package prints this table.
# - Hosmer and Lemeshow (2000, Applied Logistic Regression, 2nd ed., sec. 5.2.2), groups by
#   deciles of risk: the observations sorted by fitted probability into 10 groups of 4,
#   C = sum_g (o_g - n_g pbar_g)^2 / (n_g pbar_g (1 - pbar_g)).
# - Andrews (1988, Journal of Econometrics 37, "Chi-square diagnostic tests for econometric
#   models: theory"), in its outer-product form: n R^2 (uncentred) of the regression of 1 on
#   the cell moments 1{cell g} (y - p) and the probit scores lambda * x, lambda the generalised
#   residual phi(xb) (y - p) / (p (1 - p)); by lm.
# - The ordered probit of yo on X, Z: ordinal::clm (probit link; gradient to 1e-12), checked
#   against MASS::polr; the limit points, and per category the number of observations for which
#   it is most probable and the sum of its fitted probabilities.
suppressPackageStartupMessages({
    library(MASS)
    library(ordinal)
})

tt <- 1:40
x <- tt / 10 + sin(tt)
z <- cos(2 * tt)
y <- 1 + 0.5 * x + 0.3 * sin(tt^2)
v <- 0.3 * sin(tt^2) + 0.1 * z
yb <- as.numeric(v > 0)
yo <- (v > -0.15) + (v > 0.15)
yc <- (y - 1.8) * (y > 1.8)
n <- length(tt)

out <- list()
put <- function(name, value) out[[name]] <<- as.numeric(value)

binary <- clm(factor(yb) ~ x + z, link = "probit",
              control = clm.control(gradTol = 1e-12, maxIter = 200))
b <- c(-coef(binary)[1], coef(binary)[2:3])
probit <- glm(yb ~ x + z, family = binomial(link = "probit"),
              control = glm.control(epsilon = 1e-14, maxit = 100))
stopifnot(all.equal(unname(b), unname(coef(probit)), tolerance = 1e-7))
for (j in 1:3) put(sprintf("probit_b%d", j), b[j])
X <- cbind(1, x, z)
xb <- drop(X %*% b)
p <- pnorm(xb)

m0 <- sum(yb == 0)
m1 <- sum(yb == 1)
put("count0", m0)
put("count1", m1)
for (name in c("x", "z")) {
    col <- get(name)
    for (side in c("dep0", "dep1", "all")) {
        pick <- switch(side, dep0 = yb == 0, dep1 = yb == 1, all = rep(TRUE, n))
        put(sprintf("mean_%s_%s", name, side), mean(col[pick]))
        put(sprintf("sd_%s_%s", name, side), sd(col[pick]))
    }
}

cutoff <- 0.5
put("class_gt_dep0", sum(yb == 0 & p > cutoff))
put("class_gt_dep1", sum(yb == 1 & p > cutoff))
e0 <- sum(p[yb == 0])
e1 <- sum(p[yb == 1])
put("expect_dep1_dep0", e0)
put("expect_dep1_dep1", e1)
pbar <- m1 / n
correct <- (m0 - e0) + e1
constant <- m0 * (1 - pbar) + m1 * pbar
put("expect_pct_correct_total", 100 * correct / n)
put("expect_total_gain_total", 100 * (correct - constant) / n)
put("expect_pct_gain_total", 100 * (correct - constant) / (n - constant))

# Deciles of risk: ranks 1..40 by fitted probability, group ceiling(10 rank / n).
cell <- ceiling(10 * rank(p, ties.method = "first") / n)
stopifnot(all(table(cell) == 4))
observed <- tapply(yb, cell, sum)
expected <- tapply(p, cell, sum)
size <- tapply(p, cell, length)
pg <- expected / size
put("hosmer_lemeshow", sum((observed - expected)^2 / (size * pg * (1 - pg))))

moments <- sapply(1:10, function(g) (cell == g) * (yb - p))
lambda <- dnorm(xb) * (yb - p) / (p * (1 - p))
scores <- lambda * X
S <- cbind(moments, scores)
one <- rep(1, n)
aux <- lm(one ~ 0 + S)
put("andrews", n - sum(residuals(aux)^2))

ordered <- clm(factor(yo) ~ x + z, link = "probit",
               control = clm.control(gradTol = 1e-12, maxIter = 200))
check <- polr(factor(yo) ~ x + z, method = "probit", control = list(reltol = 1e-14))
stopifnot(all.equal(unname(coef(ordered)[3:4]), unname(coef(check)), tolerance = 1e-5),
          all.equal(unname(coef(ordered)[1:2]), unname(check$zeta), tolerance = 1e-5))
limits <- coef(ordered)[1:2]
beta <- coef(ordered)[3:4]
put("ordered_b1", beta[1])
put("ordered_b2", beta[2])
put("ordered_limit1", limits[1])
put("ordered_limit2", limits[2])
index <- beta[1] * x + beta[2] * z
cdf <- cbind(pnorm(limits[1] - index), pnorm(limits[2] - index), 1)
probs <- cbind(cdf[, 1], cdf[, 2] - cdf[, 1], 1 - cdf[, 2])
most <- max.col(probs, ties.method = "first") - 1
for (j in 0:2) {
    put(sprintf("ordered_count%d", j), sum(yo == j))
    put(sprintf("ordered_maxprob%d", j), sum(most == j))
    put(sprintf("ordered_probsum%d", j), sum(probs[, j + 1]))
}

for (name in c("yc", "x")) {
    col <- get(name)
    for (side in c("left", "mid", "all")) {
        pick <- switch(side, left = yc <= 0, mid = yc > 0, all = rep(TRUE, n))
        put(sprintf("censored_mean_%s_%s", name, side), mean(col[pick]))
        put(sprintf("censored_sd_%s_%s", name, side), sd(col[pick]))
    }
}
put("censored_count_left", sum(yc <= 0))
put("censored_count_mid", sum(yc > 0))

write.csv(data.frame(name = names(out), value = sprintf("%.15g", unlist(out))),
          "ldv_views_reference.csv", row.names = FALSE, quote = FALSE)
