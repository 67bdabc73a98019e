# pool_negative_variance_reference.R: a small panel whose between variance is below the within
# variance, so that the random-effects variance estimate comes out negative; made with R 4 and
# plm 2.6 (Debian r-cran-plm). Rerun from this folder: Rscript pool_negative_variance_reference.R
# Writes pool_negative_variance.csv (8 cross sections x 6 periods, columns id, t, x, y with 17
# significant digits) and pool_negative_variance_reference.csv (plm's Swamy-Arora estimates, which
# set the negative variance to zero, and the variance as the formula gives it).
suppressMessages(library(plm))
set.seed(1)
n <- 8; tt <- 6
d <- data.frame(id = rep(1:n, each = tt), t = rep(1:tt, n))
d$x <- rnorm(n * tt)
d$y <- 1 + 0.5 * d$x + rnorm(n * tt)
write.csv(data.frame(id = d$id, t = d$t, x = formatC(d$x, digits = 17, format = "g"),
                     y = formatC(d$y, digits = 17, format = "g")),
          "pool_negative_variance.csv", row.names = FALSE, quote = FALSE)
re <- suppressWarnings(plm(y ~ x, data = pdata.frame(d, index = c("id", "t")), model = "random",
                           random.method = "swar"))
within <- plm(y ~ x, data = pdata.frame(d, index = c("id", "t")), model = "within")
s2e <- sum(resid(within)^2) / (n * tt - n - 1)
means <- aggregate(cbind(x, y) ~ id, d, mean)
between <- lm(y ~ x, data = means)
a <- tt * sum(resid(between)^2) / (n - 2)
out <- c(random_coef1 = coef(re)[[1]], random_coef2 = coef(re)[[2]],
         random_sigma2_u = ercomp(re)$sigma2[["id"]], formula_sigma2_u = (a - s2e) / tt,
         formula_omega = sqrt(s2e / a))
write.csv(data.frame(name = names(out), value = formatC(out, digits = 17, format = "g")),
          "pool_negative_variance_reference.csv", row.names = FALSE, quote = FALSE)
