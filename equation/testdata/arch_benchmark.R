# The published GARCH(1,1) benchmark for the ARCH estimator, for a machine with R (never run by
# the tests): Fiorentini, Calzolari and Panattoni (1996, J. Applied Econometrics 11:399-417)
# on the Bollerslev-Ghysels DEM/GBP returns, 1,974 observations, with a constant mean. Writes
# dem2gbp.csv (the data of fGarch's dem2gbp set) and prints the estimates of fGarch::garchFit
# and of tseries::garch (on the demeaned returns) to set beside
#   equation eq1.arch(1,1,z,c=1e-8) r c
# of a workfile made from dem2gbp.csv. The published values: mu -0.00619041, omega 0.0107613,
# alpha 0.153134, beta 0.805974, log likelihood -1106.60788 (pre-sample variance the mean
# squared residual at the current mu; the program uses the starting least-squares residual
# variance, which moves mu to about -0.006173).
library(fGarch)
library(tseries)
data(dem2gbp, package = "fGarch")
r <- as.numeric(dem2gbp[, 1])
write.csv(data.frame(r = r), "dem2gbp.csv", row.names = FALSE)
fit <- fGarch::garchFit(~ garch(1, 1), data = r, trace = FALSE)
print(fit@fit$matcoef)
cat(sprintf("fGarch log likelihood %.6f\n", -fit@fit$llh))
tfit <- tseries::garch(r - mean(r), order = c(1, 1), trace = FALSE)
print(summary(tfit))
