# johansen_fixture_cajo.R: urca's ca.jo on the project's fixture johansen_fixture.csv (Y1, Y2,
# Y3, 90 observations, made by johansen_fixture.py): the peer figures of the fixture's tests
# (tests/var/cointegration and johansen_summary_test.cpp) beside johansen_fixture_gretl.inp.
#
# Made with R 4.2.2 and urca 1.3.3 (Debian r-cran-urca). Rerun from this folder:
#     Rscript johansen_fixture_cajo.R
# It writes johansen_fixture_cajo.txt in the form of denmark_cajo.txt (see denmark_cajo.R):
# ecdet = "const", "none", "trend" (cases B, C, D), K = 2 (one lagged difference), no seasonal
# dummies, spec = "transitory" (the program's y(-1) form; "longrun" gives the same eigenvalues,
# V and W).
suppressMessages(library(urca))

here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                          value = TRUE))))
setwd(here)
series <- read.csv("johansen_fixture.csv")

out <- file("johansen_fixture_cajo.txt", "w")
writeLine <- function(case, spec, name, values) {
  writeLines(paste(case, spec, name, paste(trimws(formatC(values, digits = 15, format = "g")),
                                            collapse = " ")), out)
}
cases <- c(const = "B", none = "C", trend = "D")
for (ecdet in names(cases)) {
  spec <- "transitory"
  tr <- ca.jo(series, type = "trace", ecdet = ecdet, K = 2, spec = spec)
  ev <- ca.jo(series, type = "eigen", ecdet = ecdet, K = 2, spec = spec)
  P <- tr@P
  N <- nrow(tr@Z0)
  case <- cases[[ecdet]]
  writeLine(case, spec, "N", N)
  writeLine(case, spec, "lambda", tr@lambda)
  writeLine(case, spec, "trace", rev(tr@teststat))
  writeLine(case, spec, "eigen", rev(ev@teststat))
  for (j in 1:P) {
    writeLine(case, spec, paste0("V", j), tr@V[, j])
    writeLine(case, spec, paste0("W", j), tr@W[, j])
    writeLine(case, spec, paste0("Vorg", j), tr@Vorg[, j])
  }
  S00 <- crossprod(tr@R0) / N
  logdet <- as.numeric(determinant(S00, logarithm = TRUE)$modulus)
  loglik <- sapply(0:P, function(r)
    -N / 2 * (P * (1 + log(2 * pi)) + logdet + sum(log(1 - tr@lambda[seq_len(r)]))))
  writeLine(case, spec, "loglik", loglik)
}
close(out)
