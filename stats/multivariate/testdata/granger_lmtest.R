# granger_lmtest.R: pairwise Granger causality F tests by lmtest's grangertest, the peer figures
# of granger_causality_test.cpp.
#
# Made with R 4.2.2 and lmtest 0.9-40 (Debian r-cran-lmtest). Rerun from this folder:
#     Rscript granger_lmtest.R
# It writes
#   chickegg.csv            lmtest's ChickEgg (yearly, 1930-1983): YEAR, CHICKEN, EGG
#   chickegg_granger.csv    grangertest(egg ~ chicken, order = 1..4) and the reverse
#   granger_reference.csv   grangertest for every ordered pair of A, B, W of granger_fixture.csv
#                           (made by granger_fixture.py; W is NA in its first three observations,
#                           and the regressions keep the observations where every lag is there)
#                           with order = 1..3
# as lines "lags,dependent,cause,observations,F,probability": the test of "cause does not
# Granger-cause dependent", the observations of the regressions (the residual degrees of
# freedom plus 2 lags + 1), F and its upper-tail probability.
suppressMessages(library(lmtest))

here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                          value = TRUE))))
setwd(here)

rowsOf <- function(data, names, orders) {
  out <- NULL
  for (lags in orders) {
    for (dependent in names) {
      for (cause in setdiff(names, dependent)) {
        test <- grangertest(data[[cause]], data[[dependent]], order = lags)
        observations <- test$Res.Df[1] + 2 * lags + 1
        out <- rbind(out, data.frame(lags = lags, dependent = dependent, cause = cause,
                                     observations = observations,
                                     F = sprintf("%.17g", test$F[2]),
                                     probability = sprintf("%.17g", test$`Pr(>F)`[2])))
      }
    }
  }
  out
}

data(ChickEgg, package = "lmtest")
chickegg <- data.frame(YEAR = as.integer(time(ChickEgg)),
                       CHICKEN = as.numeric(ChickEgg[, "chicken"]),
                       EGG = as.numeric(ChickEgg[, "egg"]))
write.csv(chickegg, "chickegg.csv", row.names = FALSE, quote = FALSE)
# grangertest(egg ~ chicken, order = k): does chicken Granger-cause egg; and the reverse.
chickeggRows <- rowsOf(chickegg, c("CHICKEN", "EGG"), 1:4)
# The same test through the formula interface of lmtest's own example.
stopifnot(abs(grangertest(egg ~ chicken, order = 3, data = ChickEgg)$F[2] -
              as.numeric(chickeggRows$F[chickeggRows$lags == 3 &
                                        chickeggRows$dependent == "EGG"])) < 1e-12)
write.csv(chickeggRows, "chickegg_granger.csv", row.names = FALSE, quote = FALSE)

fixture <- read.csv("granger_fixture.csv", na.strings = "NA")
write.csv(rowsOf(fixture, c("A", "B", "W"), 1:3), "granger_reference.csv",
          row.names = FALSE, quote = FALSE)
