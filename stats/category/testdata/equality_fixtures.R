# equality_fixtures.R: writes the ToothGrowth fixtures of the equality and hypothesis tests from
# R's own dataset and prints the figures for reading by eye (the tests compare with
# equality_reference.csv, which equality_reference.R writes). warpbreaks.csv comes from
# make_fixtures.R.
# Made with R 4.2.2 and car (Debian r-base-core, r-cran-car); its output is equality_fixtures.Rout.
# Run: Rscript equality_fixtures.R > equality_fixtures.Rout
library(car)
write.csv(data.frame(len = ToothGrowth$len, supp = as.integer(ToothGrowth$supp),
                     dose = ToothGrowth$dose),
          "toothgrowth.csv", row.names = FALSE, quote = FALSE)
oj <- ToothGrowth$len[ToothGrowth$supp == "OJ"]
vc <- ToothGrowth$len[ToothGrowth$supp == "VC"]
write.csv(data.frame(oj = oj, vc = vc), "toothgrowth_wide.csv", row.names = FALSE, quote = FALSE)

w <- warpbreaks
print(anova(lm(breaks ~ tension, data = w)))                  # F 7.2061, SS 2034.26 and 7198.56
print(kruskal.test(breaks ~ tension, data = w))               # 10.809, p 0.004496
print(chisq.test(table(w$tension, w$breaks > median(w$breaks)), correct = FALSE))  # 7.2993
print(bartlett.test(breaks ~ tension, data = w))              # 9.6571, p 0.007998
print(leveneTest(breaks ~ tension, data = w, center = mean))  # 7.3441, p 0.001574
print(leveneTest(breaks ~ tension, data = w, center = median)) # 2.8180, p 0.06905
print(t.test(breaks ~ wool, data = w, var.equal = TRUE))      # 1.6335, df 52, p 0.1084
print(wilcox.test(breaks ~ wool, data = w, exact = FALSE, correct = TRUE))  # p 0.2531
print(var.test(breaks ~ wool, data = w))                      # 2.9046, p 0.008461
print(t.test(oj, vc, var.equal = TRUE))                       # 1.9153, p 0.06039
print(var.test(oj, vc))                                       # 0.6386, p 0.2331
len <- ToothGrowth$len
print(t.test(len, mu = 18))                                   # 0.82361, p 0.4135
print(binom.test(sum(len > 20), sum(len != 20)))              # p 0.7948
print(wilcox.test(len, mu = 20, exact = FALSE, correct = TRUE))  # p 0.3227
