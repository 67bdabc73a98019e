# arma_reference.R: reference values of the ARMA term tests (equation/arma_struct_test.cpp) from
# R's own polynomial and filter routines.
# Made with R 4.2.2 (Debian r-base-core); rerun in this folder with
#   Rscript arma_reference.R
# Writes arma_reference.txt, one name and its values per line:
#   ar_roots, ma_roots     the inverted roots 1/z of each factor polynomial, by polyroot: AR(1)
#                          AR(2) as 1 - 0.5 z + 0.3 z^2 and SAR(4) as 1 - 0.4 z^4; MA(1) MA(2) as
#                          1 + 0.4 z + 0.2 z^2 and SMA(4) as 1 - 0.5 z^4 (real, imaginary pairs)
#   filter_output          the AR(1) SAR(4) filter (1 - 0.5 L)(1 - 0.4 L^4) = 1 - 0.5 L - 0.4 L^4
#                          + 0.2 L^5 over observations 6 .. 23 of filter_input but 12, by
#                          filter(method = "convolution", sides = 1); observations 1 .. 5 and the
#                          excluded 12 are NA (the program's convention), observation 0 is the
#                          input
#   innovations_plain      the MA(1) SMA(4) innovations e(t) = y(t) - 0.4 e(t-1) + 0.5 e(t-4)
#                          + 0.2 e(t-5) over observations 3 .. 29 of innovation_input with zero
#                          pre-sample innovations, by filter(method = "recursive")
#   innovations_backcast   the same with pre-sample innovations by the program's back-forecast
#                          (a definition no installed peer has; R's arima conditions on zeros):
#                          the backward recursion over the reversed sample by filter(method =
#                          "recursive") from zero post-sample values, the back-forecasts
#                          e(t) = sum theta(k) e(t + lag(k)) over t + lag(k) >= 0 for t = -1 ..
#                          -5, then for t = -5 .. -1 e(t) -= theta(k) e(t - lag(k)) over the
#                          terms with t - lag(k) > -5, and the forward recursion by filter(method
#                          = "recursive") started from those pre-sample values (its init)
options(digits = 17)
values <- function(v) paste(ifelse(is.na(v), "NA", sprintf("%.17g", v)), collapse = " ")
lines <- "# Made by arma_reference.R; one name and its values per line."
put <- function(name, v) lines <<- c(lines, paste(name, values(v)))
series <- function(count) {
    t <- 0:(count - 1)
    sin(0.7 * t) + 0.3 * cos(1.9 * t) + 0.05 * t
}
inverted <- function(coefficients) {
    z <- 1 / polyroot(coefficients)
    as.vector(rbind(Re(z), Im(z)))
}

put("roots_coefficients", c(0.5, -0.3, 0.4, 0.4, 0.2, -0.5))
put("ar_roots", c(inverted(c(1, -0.5, 0.3)), inverted(c(1, 0, 0, 0, -0.4))))
put("ma_roots", c(inverted(c(1, 0.4, 0.2)), inverted(c(1, 0, 0, 0, -0.5))))

x <- series(24)
weights <- c(1, -0.5, 0, 0, -0.4, 0.5 * 0.4)
filtered <- as.vector(stats::filter(x, weights, method = "convolution", sides = 1))
filtered[2:6] <- NA # observations 1 .. 5: before the sample, within the largest lag
filtered[13] <- NA  # observation 12, excluded
filtered[1] <- x[1] # observation 0 lies beyond the largest lag: untouched
put("filter_input", x)
put("filter_coefficients", c(0.5, 0.4))
put("filter_output", filtered)

y <- series(30)
theta <- c(0.4, 0, 0, -0.5, 0.4 * -0.5) # the expanded MA polynomial 1 + sum theta(k) L^k
q <- length(theta)
w <- y[4:30]
n <- length(w)
put("innovation_input", y)
put("innovation_coefficients", c(0.4, -0.5))
put("innovations_plain", as.vector(stats::filter(w, -theta, method = "recursive")))

backward <- rev(as.vector(stats::filter(rev(w), -theta, method = "recursive")))
pre <- numeric(q) # pre[j] holds e(-j)
for (j in 1:q) {
    lags <- which(seq_len(q) - j >= 0 & theta != 0)
    pre[j] <- sum(theta[lags] * backward[lags - j + 1])
}
for (t in -q:-1) {
    for (lag in which(theta != 0))
        if (t - lag > -q)
            pre[-t] <- pre[-t] - theta[lag] * pre[-(t - lag)]
}
put("innovations_backcast", as.vector(stats::filter(w, -theta, method = "recursive", init = pre)))
writeLines(lines, "arma_reference.txt")
