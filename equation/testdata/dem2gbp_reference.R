# dem2gbp_reference.R: the DEM/GBP returns of the GARCH(1,1) benchmark of Fiorentini, Calzolari
# and Panattoni (1996, J. Applied Econometrics 11:399-417; the benchmark table of McCullough and
# Renfro 1999, J. Economic and Social Measurement 25:59-71) and fGarch's estimates of it.
# Made with R 4.2.2 and fGarch 4022.89 (Debian r-cran-fgarch); rerun in this folder with
#   Rscript dem2gbp_reference.R
# and then the gretl half, which reads the CSV written here:
#   gretlcli -b dem2gbp_reference.inp
# Writes:
#   dem2gbp.csv          fGarch's dem2gbp: 1,974 daily percentage returns of the Deutschmark
#                        against sterling (Bollerslev and Ghysels 1996), one column R
#   dem2gbp_fgarch.txt   garchFit(~ garch(1, 1)) with a constant mean, which sets the
#                        pre-sample variance to the mean squared residual at the current mu as
#                        FCP do ("mci"): the estimates mu omega alpha beta, the standard errors of
#                        the Hessian by central differences (hessian = "rcd"), those of the
#                        sandwich (cond.dist = "QMLE") and the log likelihood
suppressMessages(library(fGarch))
data(dem2gbp, package = "fGarch")
r <- as.numeric(dem2gbp[, 1])
write.csv(data.frame(r = r), "dem2gbp.csv", row.names = FALSE)

fit <- garchFit(~ garch(1, 1), data = r, trace = FALSE, hessian = "rcd")
qml <- garchFit(~ garch(1, 1), data = r, trace = FALSE, hessian = "rcd", cond.dist = "QMLE")
line <- function(name, values) cat(name, sprintf("%.12g", values), "\n")
sink("dem2gbp_fgarch.txt")
cat("# fGarch", as.character(packageVersion("fGarch")), "on dem2gbp.csv, made by dem2gbp_reference.R\n")
line("fgarch_coef", fit@fit$coef)
line("fgarch_se_hessian", fit@fit$se.coef)
line("fgarch_se_qml", qml@fit$se.coef)
line("fgarch_logl", -fit@fit$llh)
sink()
