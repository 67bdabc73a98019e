# klein_2sls.R: Klein's model I estimated equation by equation by two-stage
# least squares, the reference for linking estimated equations into a model.
# Made with R 4.2.2 and systemfit 1.1-28 (Debian packages); rerun from this
# folder with `Rscript klein_2sls.R`. Writes klein.csv (the data, 1920-1941)
# and klein_2sls.csv (per equation: the coefficients in the order of the
# regressors and the standard error of regression, sigma).
library(systemfit)
data(KleinI)
d <- KleinI
klein <- data.frame(year = d$year, cn = d$consump, p = d$corpProf, wp = d$privWage,
                    wg = d$govWage, w = d$wages, inv = d$invest,
                    # end-of-year capital: K = K(-1) + INV
                    k = d$capitalLag + d$invest,
                    x = d$gnp, g = d$govExp, tx = d$taxes, a = d$year - 1931)
write.csv(klein, "klein.csv", row.names = FALSE, na = "NA")
inst <- ~ govExp + taxes + govWage + trend + capitalLag + corpProfLag + gnpLag
eqs <- list(cn = consump ~ corpProf + corpProfLag + wages,
            inv = invest ~ corpProf + corpProfLag + capitalLag,
            wp = privWage ~ gnp + gnpLag + trend)
fit <- systemfit(eqs, method = "2SLS", inst = inst, data = d)
rows <- list()
for (i in seq_along(fit$eq)) {
    e <- fit$eq[[i]]
    b <- coef(e)
    sigma <- sqrt(sum(residuals(e)^2, na.rm = TRUE) / e$df.residual)
    rows[[i]] <- data.frame(equation = names(eqs)[i], term = c(names(b), "sigma"),
                            value = sprintf("%.15g", c(b, sigma)))
}
write.csv(do.call(rbind, rows), "klein_2sls.csv", row.names = FALSE, quote = FALSE)
