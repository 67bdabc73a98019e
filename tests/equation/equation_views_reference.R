# equation_views_reference.R: the figures of tests/equation/equation_views.out, computed by R's lm on
# the Longley data (NIST StRD; the values the program types in equation_views.prg).
# Made with R 4.2.2 (Debian's r-base-core). Rerun from this folder: Rscript equation_views_reference.R
# Prints the coefficients to 10 significant digits (the substituted coefficients), the coefficient
# covariance and the residuals to 10 significant digits; the expected output
# was typed from these figures in the layout of each view.
y <- c(60323, 61122, 60171, 61187, 63221, 63639, 64989, 63761, 66019, 67857, 68169, 66513, 68655,
       69564, 69331, 70551)
x1 <- c(83.0, 88.5, 88.2, 89.5, 96.2, 98.1, 99.0, 100.0, 101.2, 104.6, 108.4, 110.8, 112.6, 114.2,
        115.7, 116.9)
x2 <- c(234289, 259426, 258054, 284599, 328975, 346999, 365385, 363112, 397469, 419180, 442769,
        444546, 482704, 502601, 518173, 554894)
x3 <- c(2356, 2325, 3682, 3351, 2099, 1932, 1870, 3578, 2904, 2822, 2936, 4681, 3813, 3931, 4806,
        4007)
x4 <- c(1590, 1456, 1616, 1650, 3099, 3594, 3547, 3350, 3048, 2857, 2798, 2637, 2552, 2514, 2572,
        2827)
x5 <- c(107608, 108632, 109773, 110929, 112075, 113270, 115094, 116219, 117388, 118734, 120445,
        121950, 123366, 125368, 127852, 130081)
x6 <- 1947:1962
fit <- lm(y ~ x1 + x2 + x3 + x4 + x5 + x6)
cat("coefficients\n")
cat(sprintf("%.10g", coef(fit)), sep = "\n")
cat("covariance\n")
v <- vcov(fit)
for (i in 1:7) cat(sprintf("%.10g", v[i, ]), "\n")
cat("residuals\n")
cat(sprintf("%d %.10g", 1947:1962, resid(fit)), sep = "\n")
