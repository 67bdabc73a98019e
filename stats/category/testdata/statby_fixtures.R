# statby_fixtures.R: prints the statistics of breaks by wool and tension that the tests of
# statistics by classification compare with (warpbreaks.csv, written by make_fixtures.R; CI reads
# only the CSV and the figures copied into cell_statistics_test.cpp).
# Made with R 4.2.2 and e1071 (Debian r-base-core, r-cran-e1071); its output is
# statby_fixtures.Rout. Run: Rscript statby_fixtures.R > statby_fixtures.Rout
library(e1071)
w <- read.csv("warpbreaks.csv")
skew <- function(x) skewness(x, type = 3) * length(x) / (length(x) - 1)
kurt <- function(x) (kurtosis(x, type = 3) + 3) * length(x) / (length(x) - 1)
blom <- function(x) quantile(x, 0.25, type = 9, names = FALSE)
for (f in list(mean, median, sd, blom, skew, kurt, length)) {
    print(tapply(w$breaks, list(w$wool, w$tension), f), digits = 15)
    print(tapply(w$breaks, w$tension, f), digits = 15)
    print(tapply(w$breaks, w$wool, f), digits = 15)
    print(f(w$breaks), digits = 15)
}
# The other definitions at 0.25 by tension: Cleveland, Ordinary, van der Waerden, Tukey.
for (type in c(5, 4, 6, 8))
    print(tapply(w$breaks, w$tension, quantile, probs = 0.25, type = type, names = FALSE),
          digits = 15)
