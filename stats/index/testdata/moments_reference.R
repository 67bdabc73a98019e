# moments_reference.R: R's descriptive statistics of two real series, Nile (the annual flow of the
# Nile at Aswan, 100 years) and LakeHuron (the lake's level, 98 years), for the statistics
# record's moments. Writes moments_data.csv (series,value) and moments_reference.csv
# (series,name,value); the test reads both.
# Peers: length, mean, sd (divisor n - 1), median, and tseries::jarque.bera.test, whose statistic
# is n (S^2 / 6 + (K - 3)^2 / 24) with the moments of divisor n: S = m3 / m2^1.5 and
# K = m4 / m2^2 are computed here from those moments (the textbook definitions the test
# compares) and checked to give jarque.bera.test's statistic.
# Made with R 4.2.2 and tseries 0.10-53 (Debian r-base-core, r-cran-tseries).
# Run from this folder: Rscript moments_reference.R
suppressMessages(library(tseries))
data <- list(nile = as.numeric(Nile), lakehuron = as.numeric(LakeHuron))
write.csv(data.frame(series = rep(names(data), lengths(data)), value = unlist(data)),
          "moments_data.csv", row.names = FALSE, quote = FALSE)
out <- data.frame(series = character(), name = character(), value = character())
for (name in names(data)) {
    x <- data[[name]]
    n <- length(x)
    m <- function(k) mean((x - mean(x))^k)
    s <- m(3) / m(2)^1.5
    k <- m(4) / m(2)^2
    jb <- jarque.bera.test(x)
    stopifnot(abs(jb$statistic - n * (s^2 / 6 + (k - 3)^2 / 24)) < 1e-12 * jb$statistic)
    figures <- c(n = n, mean = mean(x), sd = sd(x), median = median(x), skewness = s,
                 kurtosis = k, jarque_bera = unname(jb$statistic), jarque_bera_p = jb$p.value)
    out <- rbind(out, data.frame(series = name, name = names(figures),
                                 value = sprintf("%.17g", figures)))
}
write.csv(out, "moments_reference.csv", row.names = FALSE, quote = FALSE)
