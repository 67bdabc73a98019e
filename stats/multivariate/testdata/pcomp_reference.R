# pcomp_reference.R: R's principal components of Longley's X1 .. X6 (the NIST StRD file's lines
# 61 to 76) under the covariance matrix: eigen(cov(X)) (divisor T - 1) and prcomp(X)'s squared
# standard deviations, which must agree. Each eigenvector is signed so that its largest element
# is positive, as the program signs them; the divisor-T components are the same vectors with the
# eigenvalues times 15/16.
# Writes pcomp_covariance_reference.csv: component, eigenvalue, then the six elements.
# Made with R 4.2.2 (Debian r-base-core).
# Run from this folder: Rscript pcomp_reference.R
lines <- readLines("../../../numeric/testdata/nist/linear/Longley.dat")[61:76]
x <- read.table(text = lines)[, 2:7]
e <- eigen(cov(x), symmetric = TRUE)
stopifnot(max(abs(prcomp(x)$sdev^2 - e$values)) < 1e-9 * e$values[1])
vectors <- apply(e$vectors, 2, function(v) v * sign(v[which.max(abs(v))]))
out <- data.frame(component = 1:6, eigenvalue = sprintf("%.17g", e$values))
for (i in 1:6) out[[paste0("x", i)]] <- sprintf("%.17g", vectors[i, ])
write.csv(out, "pcomp_covariance_reference.csv", row.names = FALSE, quote = FALSE)
