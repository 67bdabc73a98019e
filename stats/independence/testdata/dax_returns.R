# dax_returns.R: writes dax.csv, the daily log returns of the DAX index from R's EuStockMarkets
# (1,860 closing prices, 1991-1998; 1,859 returns), one value a line under the heading "dax".
# Run: Rscript dax_returns.R (writes into the current folder).
r <- diff(log(as.numeric(EuStockMarkets[, "DAX"])))
stopifnot(length(r) == 1859)
write.table(data.frame(dax = sprintf("%.17g", r)), "dax.csv", quote = FALSE, row.names = FALSE)
# The standard deviation with divisor n, for the record: 0.01029807.
cat(sprintf("n = %d, sd(divisor n) = %.10g\n", length(r), sqrt(mean((r - mean(r))^2))))
