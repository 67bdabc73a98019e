# residual_correlogram_reference.R: the autocorrelations and Ljung-Box Q-statistics of the
# Longley residuals and of their squares, for the residual correlograms of
# equation/residual_views_test.cpp.
#
# Made with R 4.2.2 (Debian's r-base-core). Rerun from this folder:
#   Rscript residual_correlogram_reference.R
#
# Reads the NIST StRD file numeric/testdata/nist/linear/Longley.dat (data lines 61 to 76,
# certified estimates on lines 31 to 37), forms the residuals y - Xb at the certified
# coefficients and writes residual_correlogram_reference.txt: one line per lag k = 1 .. 12 with
# acf's autocorrelation and Box.test's Ljung-Box statistic, then the same of the squared
# residuals (prefix SQ).
lines <- readLines(file.path("..", "..", "numeric", "testdata", "nist", "linear", "Longley.dat"))
beta <- as.numeric(sapply(strsplit(trimws(lines[31:37]), " +"), `[`, 2))
data <- read.table(text = lines[61:76])
y <- data[[1]]
X <- cbind(1, as.matrix(data[2:7]))
residuals <- drop(y - X %*% beta)
out <- "# kind lag ac q"
for (kind in c("RESID", "SQ")) {
    e <- if (kind == "RESID") residuals else residuals^2
    r <- acf(e, lag.max = 12, plot = FALSE)$acf[-1]
    q <- sapply(1:12, function(k) Box.test(e, lag = k, type = "Ljung-Box")$statistic)
    out <- c(out, sprintf("%s %d %.15g %.15g", kind, 1:12, r, q))
}
writeLines(out, "residual_correlogram_reference.txt")
