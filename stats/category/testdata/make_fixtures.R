# make_fixtures.R: writes the CSV fixtures of the classification tests from R's own datasets and
# prints the tables and statistics for reading by eye (the tests compare with
# xtab_reference.csv, which xtab_reference.R writes).
# Made with R 4.2.2 (Debian r-base-core); its output is make_fixtures.Rout.
# Run: Rscript make_fixtures.R > make_fixtures.Rout
write.csv(mtcars[, c("mpg", "cyl", "am", "gear")], "mtcars.csv", row.names = FALSE, quote = FALSE)
write.csv(data.frame(breaks = warpbreaks$breaks, wool = as.integer(warpbreaks$wool),
                     tension = as.integer(warpbreaks$tension)),
          "warpbreaks.csv", row.names = FALSE, quote = FALSE)

counts <- table(mtcars$cyl, mtcars$gear)
print(addmargins(counts))
test <- chisq.test(counts, correct = FALSE)
print(test$expected)
print(test$statistic)                                  # 18.0363636
print(2 * sum(counts[counts > 0] * log(counts[counts > 0] / test$expected[counts > 0])))  # 23.2603550
print(summary(xtabs(~ cyl + gear + am, data = mtcars)))  # Chisq = 49.25, df = 12
for (a in 0:1) {
    layer <- table(mtcars$cyl[mtcars$am == a], mtcars$gear[mtcars$am == a])
    print(chisq.test(layer, correct = FALSE)$statistic)  # 8.9722222 and 3.8458333
}
one <- table(mtcars$cyl)
print(cbind(one, prop.table(one) * 100, cumsum(one), cumsum(prop.table(one)) * 100))
print(table(cut(warpbreaks$breaks, seq(0, 100, 20), right = FALSE)))  # 16 29 7 2 0
