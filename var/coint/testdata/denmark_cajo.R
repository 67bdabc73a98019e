# denmark_cajo.R: the Johansen test on the Danish money data (Johansen and Juselius 1990) by
# urca's ca.jo, the peer figures of johansen_test.cpp, johansen_view_test.cpp and
# tests/var/cointegration_summary.
#
# Made with R 4.2.2 and urca 1.3.3 (Debian r-cran-urca). Rerun from this folder:
#     Rscript denmark_cajo.R
# It writes denmark.csv (LRM, LRY, LPY, IBO, IDE of urca's `denmark`, 1974Q1-1987Q3, and the
# centred seasonal dummies SD1-SD3 that ca.jo's season = 4 builds, Q1-Q3 of each year) and
# denmark_cajo.txt: for ecdet = "const", "none" and "trend" (the program's cases B, C and D) with
# K = 2 (one lagged difference) and season = 4, as fits of both spec = "longrun" and
# "transitory", the lines
#     <case> <spec> lambda    eigenvalues, largest first (P + 1 with a restricted term)
#     <case> <spec> trace     trace statistics for r = 0, 1, ..., P - 1 (type = "trace")
#     <case> <spec> eigen     maximum-eigenvalue statistics for r = 0, ..., P - 1 (type = "eigen")
#     <case> <spec> V<j>      column j of V, normalised on its first element (ca.jo's V)
#     <case> <spec> W<j>      column j of W = S0K V (V' SKK V)^-1 (ca.jo's W)
#     <case> <spec> Vorg<j>   column j of Vorg (Vorg' SKK Vorg = I), with the sign eigen() gives
#                             it (compare up to sign)
#     <case> <spec> loglik    log likelihood by rank r = 0..P, Johansen (1995, Theorem 6.1):
#                             -N/2 (P (1 + ln 2 pi) + ln det S00 + sum_{i <= r} ln(1 - lambda_i)),
#                             with S00 = R0'R0 / N from ca.jo's residuals R0
#     <case> <spec> N         observations used
suppressMessages(library(urca))
data(denmark, package = "urca")

here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                          value = TRUE))))
setwd(here)

series <- denmark[, c("LRM", "LRY", "IBO", "IDE")]
n <- nrow(denmark)
# ca.jo's seasonal dummies: (diag(4) - 1/4)[, -4] repeated from the first row (1974Q1).
dum <- (diag(4) - 1 / 4)[, -4]
dums <- dum[rep(1:4, length.out = n), ]
data.out <- data.frame(LRM = denmark$LRM, LRY = denmark$LRY, LPY = denmark$LPY,
                       IBO = denmark$IBO, IDE = denmark$IDE,
                       SD1 = dums[, 1], SD2 = dums[, 2], SD3 = dums[, 3])
write.csv(data.out, "denmark.csv", row.names = FALSE, quote = FALSE)

out <- file("denmark_cajo.txt", "w")
writeLine <- function(case, spec, name, values) {
  writeLines(paste(case, spec, name, paste(trimws(formatC(values, digits = 15, format = "g")),
                                            collapse = " ")), out)
}
cases <- c(const = "B", none = "C", trend = "D")
for (ecdet in names(cases)) {
  for (spec in c("longrun", "transitory")) {
    tr <- ca.jo(series, type = "trace", ecdet = ecdet, K = 2, spec = spec, season = 4)
    ev <- ca.jo(series, type = "eigen", ecdet = ecdet, K = 2, spec = spec, season = 4)
    stopifnot(all(abs(tr@Z1[, grep("^sd", colnames(tr@Z1))] - dums[-(1:2), ]) < 1e-15))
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
}
close(out)
