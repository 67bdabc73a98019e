# make_smoother_r.R: R's fixed-interval smoother (stats::KalmanSmooth) on the Nile local level.
# Made with R 4.2.2; rerun from this folder with
#   Rscript make_smoother_r.R
# The local level at Durbin and Koopman's variances (H = 15099, Q = 1469.1) from the known prior
# a0 = 0, P0 = 1e6 H, whole and with 1891-1910 and 1931-1950 missing. Writes smoother_r.csv:
# per year the smoothed level and its variance, both cases.
options(digits = 17)
nile <- as.numeric(Nile)
gap <- nile
gap[c(21:40, 61:80)] <- NA
mod <- list(T = matrix(1), Z = 1, h = 15099, V = matrix(1469.1), a = 0,
            P = matrix(1e6 * 15099), Pn = matrix(1e6 * 15099))
whole <- KalmanSmooth(nile, mod, nit = 0L)
missing <- KalmanSmooth(gap, mod, nit = 0L)
write.csv(data.frame(state = sprintf("%.17g", whole$smooth[, 1]),
                     var = sprintf("%.17g", whole$var[, 1, 1]),
                     gapstate = sprintf("%.17g", missing$smooth[, 1]),
                     gapvar = sprintf("%.17g", missing$var[, 1, 1])),
          "smoother_r.csv", row.names = FALSE)
