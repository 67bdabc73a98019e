# xtab_reference.R: R's figures for the contingency tables and the N-way tabulation tests, on
# mtcars (cyl by gear; cyl by gear by am, under mutual independence and layer by layer) and on
# three small 2 x 2 tables. Writes xtab_reference.csv (case,name,value); the tests read it.
#
# Peers: chisq.test(correct = FALSE) for Pearson's X^2, its probability and the expected counts;
# MASS::loglm for the likelihood-ratio G^2 and Pearson's X^2 of the independence models (two
# classifiers, and the mutual independence of three: loglm(~ cyl + gear + am)); prop.table for
# the percentages. The measures of association are the textbook closed forms of X^2 (Agresti,
# Categorical Data Analysis, 2nd ed., 3.4 and Cramer 1946): Phi sqrt(X^2 / N), Cramer's V
# sqrt(X^2 / (N (m - 1))) with m the fewer categories, and the contingency coefficient
# sqrt(X^2 / (X^2 + N)). A layer's table holds only the categories present in it (table()
# of the layer's rows), as the program's layers do.
# Made with R 4.2.2 and MASS 7.3-58.2 (Debian r-base-core, r-cran-mass).
# Run from this folder: Rscript xtab_reference.R
suppressMessages(library(MASS))
out <- data.frame(case = character(), name = character(), value = numeric())
put <- function(case, name, value) out[nrow(out) + 1, ] <<- list(case, name, value)

two_way <- function(case, counts) {
    test <- suppressWarnings(chisq.test(counts, correct = FALSE))
    fit <- loglm(~ 1 + 2, data = counts)
    n <- sum(counts)
    x2 <- unname(test$statistic)
    stopifnot(abs(x2 - fit$pearson) < 1e-9 * x2)
    df <- unname(test$parameter)
    put(case, "n", n); put(case, "df", df)
    put(case, "pearson", x2); put(case, "pearson_p", test$p.value)
    put(case, "lr", fit$lrt); put(case, "lr_p", pchisq(fit$lrt, df, lower.tail = FALSE))
    put(case, "phi", sqrt(x2 / n))
    put(case, "cramer_v", sqrt(x2 / (n * (min(dim(counts)) - 1))))
    put(case, "contingency", sqrt(x2 / (x2 + n)))
    put(case, "small_cells", sum(test$expected < 5))
    put(case, "cells", length(counts))
    for (i in seq_len(nrow(counts)))
        for (j in seq_len(ncol(counts))) {
            cell <- paste0("_", rownames(counts)[i], "_", colnames(counts)[j])
            put(case, paste0("expected", cell), test$expected[i, j])
            put(case, paste0("table_pct", cell), 100 * prop.table(counts)[i, j])
            put(case, paste0("row_pct", cell), 100 * prop.table(counts, 1)[i, j])
            put(case, paste0("col_pct", cell), 100 * prop.table(counts, 2)[i, j])
        }
}

small <- function(a, b, c, d) as.table(matrix(c(a, c, b, d), 2, dimnames = list(1:2, 1:2)))
two_way("counts_10_20_30_40", small(10, 20, 30, 40))
two_way("counts_1_1_1_5", small(1, 1, 1, 5))
two_way("counts_2_10_10_30", small(2, 10, 10, 30))

cars <- read.csv("mtcars.csv")
two_way("cyl_gear", table(cars$cyl, cars$gear))
for (a in 0:1) {
    layer <- cars[cars$am == a, ]
    two_way(paste0("cyl_gear_am", a), table(layer$cyl, layer$gear))
}
three <- xtabs(~ cyl + gear + am, data = cars)
fit <- loglm(~ cyl + gear + am, data = three, fit = TRUE)
put("cyl_gear_am", "n", sum(three)); put("cyl_gear_am", "df", fit$df)
put("cyl_gear_am", "pearson", fit$pearson)
put("cyl_gear_am", "pearson_p", pchisq(fit$pearson, fit$df, lower.tail = FALSE))
put("cyl_gear_am", "lr", fit$lrt)
put("cyl_gear_am", "small_cells", sum(fitted(fit) < 5))
write.csv(transform(out, value = sprintf("%.17g", value)), "xtab_reference.csv",
          row.names = FALSE, quote = FALSE)
