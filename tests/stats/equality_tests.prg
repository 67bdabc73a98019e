'! Runs the program below as a program file over the warpbreaks and ToothGrowth fixtures
'! (stats/category/testdata). The tables must equal the golden ones, whose figures are those of
'! equality_reference.py: by tension ANOVA F 7.206114 on (2, 51), between and within SS 2034.259
'! and 7198.556 (R's anova(lm(breaks ~ tension))), Bartlett 9.657118, Levene 7.344056 and
'! Brown-Forsythe 2.818048 (bartlett.test, car::leveneTest); by wool the rank-sum z 1.141798 and
'! tie-adjusted 1.142888 (wilcox.test(exact = FALSE)), Kruskal-Wallis 1.323532 and 1.326059; len
'! against 18, 50 and 20: t 0.823610 (t.test(mu = 18)), variance ratio 69.04419 (p 0.1743), sign
'! 31 of 59 (binom.test p 0.7948), Wilcoxon z 0.988968 (p 0.3227), van der Waerden -1.262217; OJ
'! against VC F 1.565937 on (29, 29) (var.test p 0.2331) and Siegel-Tukey z 0.680348. A group of
'! one series stops the program with error 626. The date and time of the tables' header are
'! written DATE and TIME.
'! fixture: stats/category/testdata/warpbreaks.csv stats/category/testdata/toothgrowth.csv stats/category/testdata/toothgrowth_wide.csv
'! file:
'! status: nonzero
' equality_tests: the equality tests of warpbreaks' breaks by tension and by wool, the simple
' hypothesis tests of ToothGrowth's len, the variance tests between its OJ and VC lengths, and a
' group of one series refused.
' Group: stats. Run as a program file.
create looms u 54
read warpbreaks.csv 3
breaks.testby(mean) tension
breaks.testby(med) wool
breaks.testby(var) tension
create teeth u 60
read toothgrowth.csv 3
len.teststat(mean=18, var=50, med=20)
create pairs u 30
read toothgrowth_wide.csv 2
group g oj vc
g.testbtw(var)
group h oj
h.testbtw(mean)
