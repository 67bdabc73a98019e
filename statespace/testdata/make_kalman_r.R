# make_kalman_r.R: the R data sets and R's own Kalman log likelihoods for the filter's tests.
# Made with R 4.2.2 (stats::KalmanLike, stats::StructTS); rerun from this folder with
#   Rscript make_kalman_r.R
# Writes nile.csv, air_passengers.csv, uk_gas.csv (the data) and kalman_r.csv (name, value).
# KalmanLike returns the concentrated form (Lik, s2); with fixed variances the Gaussian log
# likelihood is -0.5 (nu ln 2 pi + sumlog + ssq) with sumlog = nu (2 Lik - ln s2) and ssq = nu s2,
# nu the number of observed values.
options(digits = 17)
write.csv(data.frame(nile = as.numeric(Nile)), "nile.csv", row.names = FALSE)
write.csv(data.frame(passengers = as.numeric(AirPassengers)), "air_passengers.csv",
          row.names = FALSE)
write.csv(data.frame(gas = as.numeric(UKgas)), "uk_gas.csv", row.names = FALSE)

gaussian <- function(y, mod) {
    k <- KalmanLike(y, mod, nit = 0L)
    nu <- sum(!is.na(y))
    sumlog <- nu * (2 * k$Lik - log(k$s2))
    -0.5 * (nu * log(2 * pi) + sumlog + nu * k$s2)
}
local_level <- function(p0) list(T = matrix(1), Z = 1, h = 15099, V = matrix(1469.1), a = 0,
                                 P = matrix(p0), Pn = matrix(p0))
nile <- as.numeric(Nile)
nile_missing <- nile
nile_missing[c(21:40, 61:80)] <- NA
results <- c(
    nile_p0_1e6 = gaussian(nile, local_level(1e6)),
    nile_diffuse = gaussian(nile, local_level(1e6 * 15099)),
    nile_missing_diffuse = gaussian(nile_missing, local_level(1e6 * 15099)))

# The basic structural model of log10(UKgas): level, slope and a quarterly dummy seasonal, every
# state diffuse at 1e6 (each variance is below 1). StructTS's variances at its optimum.
fit <- StructTS(log10(UKgas), type = "BSM")
bsm <- fit$model
bsm$V[] <- 0
diag(bsm$V)[1:3] <- c(0, 1.733002995e-5, 7.136943468e-4)
bsm$h <- 3.677977676e-4
bsm$a[] <- 0
bsm$P[] <- 0
diag(bsm$P) <- 1e6
bsm$Pn <- bsm$P
results <- c(results, uk_gas_bsm = gaussian(as.numeric(log10(UKgas)), bsm))
write.csv(data.frame(name = names(results), value = sprintf("%.17g", results)), "kalman_r.csv",
          row.names = FALSE)
print(fit$coef)
print(results)
