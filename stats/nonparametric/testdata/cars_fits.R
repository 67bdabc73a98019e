# cars_fits.R: the fixtures of the nonparametric fits of R's cars data (speed, stopping
# distance; 50 observations with many ties in speed).
#
# Made with R 4.2.2 and KernSmooth 2.23-20 (Debian). Rerun from this folder:
#     Rscript cars_fits.R
# It writes cars.csv (speed, dist) and cars_fits.csv (case, obs, value): the fitted value of
# each case at every observation of cars, in the data's own order (obs 1 .. 50).
#
# Cases from R itself:
#   lowess_0, lowess_3   lowess(speed, dist, f = 0.3, iter = 0 or 3, delta = 0); lowess returns
#                        the fits in ascending speed; order() (stable) puts them back.
#   lm_1                 lm(dist ~ speed)
#   lm_3                 lm(dist ~ poly(speed, 3, raw = TRUE))
#   lm_log               exp of lm(log(dist) ~ speed)
#   kernel_exact         the local linear Epanechnikov fit, h = 0.15 * range(speed) = 3.15, at the
#                        100 grid points 4 .. 25: the intercept of lm() of dist on
#                        (speed - g) with weights 0.75 (1 - u^2), u = (speed - g)/h, |u| < 1;
#                        then approx() at each speed.
#   kernel_exact_d0, kernel_exact_d3   the same with degree 0 and 3.
#   kernel_binned, kernel_binned_d2   the same fits by linear binning on the 100 grid points
#                        (step delta = 21/99; value v gives 1 - f to bin k and f to bin k + 1,
#                        k = floor((v - 4)/delta)): at grid point j each observation weighs its
#                        two bins' kernel weights 0.75 (1 - u^2), u = (grid_i - grid_j)/h, taken
#                        from the table of floor(floor(2h/delta)/2) + 1 steps; then the weighted
#                        polynomial in speed at grid_j, and approx() at each speed.
#   locpoly_n_<d>        KernSmooth::locpoly(speed, dist, degree = d, kernel = "normal",
#                        bandwidth = 1.72, gridsize = 22, range.x = c(4, 25)): speed takes whole
#                        values, so binning on the grid of step 1 is exact, and at h = 1.72 both
#                        weight tables stop at 6 steps; every speed is a grid point.
# Cases from a transcription in R of the local regression steps (nearest-neighbour windows
# widened to the ties at the boundary distance, tricube weights, degree lowered only when the
# window's moments are singular, subsampling by the distance delta with linear interpolation,
# robustness weights (1 - u^2)^2, u = |r| / (6 median |r|), and no further pass when that
# median is 0):
#   loess_<d>_<k>_<R>_<delta>   localRegressionFit with degree d, k neighbours, R passes of
#                               robustness, tricube weights and subsampling distance delta
#   robust_poly_<d>_<R>         one global polynomial of degree d with R robustness passes
library(KernSmooth)

speed <- cars$speed
dist <- cars$dist
n <- length(speed)
write.csv(cars, "cars.csv", row.names = FALSE, quote = FALSE)

out <- data.frame(case = character(), obs = integer(), value = numeric())
add <- function(case, value) {
    stopifnot(length(value) == n)
    out <<- rbind(out, data.frame(case = case, obs = seq_len(n), value = value))
}
o <- order(speed)
unsort <- function(v) { r <- numeric(n); r[o] <- v; r }

add("lowess_0", unsort(lowess(speed, dist, f = 0.3, iter = 0, delta = 0)$y))
add("lowess_3", unsort(lowess(speed, dist, f = 0.3, iter = 3, delta = 0)$y))
add("lm_1", unname(fitted(lm(dist ~ speed))))
add("lm_3", unname(fitted(lm(dist ~ poly(speed, 3, raw = TRUE)))))
add("lm_log", unname(exp(fitted(lm(log(dist) ~ speed)))))

# --- Kernel fits on the grid, interpolated back ---
grid <- seq(min(speed), max(speed), length.out = 100)
h <- 0.15 * (max(speed) - min(speed))
kernelExact <- function(d) {
    fit <- sapply(grid, function(g) {
        u <- (speed - g) / h
        w <- ifelse(abs(u) < 1, 0.75 * (1 - u^2), 0)
        z <- speed - g
        X <- if (d == 0) matrix(1, n, 1) else cbind(1, outer(z, 1:d, `^`))
        keep <- w > 0
        unname(lm.wfit(X[keep, , drop = FALSE], dist[keep], w[keep])$coefficients[1])
    })
    approx(grid, fit, xout = speed)$y
}
kernelBinned <- function(d) {
    G <- 100
    delta <- (max(speed) - min(speed)) / (G - 1)
    g <- min(speed) + (0:(G - 1)) * delta
    g[G] <- max(speed)
    steps <- floor(floor(2 * h / delta) / 2) + 1
    position <- (speed - min(speed)) / delta
    k <- floor(position)
    f <- position - k
    fit <- sapply(1:G, function(j) {
        weight <- function(bin) {
            away <- abs(bin - (j - 1))
            u <- away * delta / h
            ifelse(bin < G & away < steps, 0.75 * (1 - u^2), 0)
        }
        w <- (1 - f) * weight(k) + f * weight(k + 1)
        z <- speed - g[j]
        X <- if (d == 0) matrix(1, n, 1) else cbind(1, outer(z, 1:d, `^`))
        keep <- w > 0
        unname(lm.wfit(X[keep, , drop = FALSE], dist[keep], w[keep])$coefficients[1])
    })
    approx(g, fit, xout = speed)$y
}
add("kernel_binned", kernelBinned(1))
add("kernel_binned_d2", kernelBinned(2))
add("kernel_exact", kernelExact(1))
add("kernel_exact_d0", kernelExact(0))
add("kernel_exact_d3", kernelExact(3))
for (d in 0:3) {
    lp <- locpoly(speed, dist, degree = d, kernel = "normal", bandwidth = 1.72, gridsize = 22,
                  range.x = c(4, 25))
    stopifnot(all(abs(lp$x - 4:25) < 1e-12))
    add(paste0("locpoly_n_", d), lp$y[speed - 3])
}

# --- The transcription of the local regression steps, on the data sorted by speed ---
xs <- speed[o]
ys <- dist[o]

windowOf <- function(x, x0, k, c) {
    m <- length(x)
    i <- max(1, c - k + 1)
    while (i < min(c, m - k + 1) && x[i + k] - x0 < x0 - x[i]) i <- i + 1
    s <- i
    e <- i + k - 1
    h <- max(x[e] - x0, x0 - x[s])
    while (s > 1 && x0 - x[s - 1] == h) s <- s - 1
    while (e < m && x[e + 1] - x0 == h) e <- e + 1
    c(s, e)
}

# The weighted polynomial of degree d in (x - x0) / scale; the value at x0 when local, else
# the coefficients with their centre and scale.
weightedPolynomial <- function(x, y, w, d, centre, scale) {
    z <- (x - centre) / scale
    for (degree in d:0) {
        X <- if (degree == 0) matrix(1, length(z), 1) else cbind(1, outer(z, 1:degree, `^`))
        A <- crossprod(X * w, X)
        if (degree == 0 || rcond(A) > 1e-10)
            return(solve(A, crossprod(X * w, y)))
    }
}

localFit <- function(x, y, rw, d, k, tricube, c) {
    se <- windowOf(x, x[c], k, c)
    j <- se[1]:se[2]
    x0 <- x[c]
    w <- rw[j]
    h <- max(x[se[2]] - x0, x0 - x[se[1]])
    if (tricube && h != 0) w <- w * (1 - abs((x[j] - x0) / h)^3)^3
    if (sum(w) <= 0) return(NA)
    scale <- if (h != 0) h else 1
    weightedPolynomial(x[j], y[j], w, d, x0, scale)[1]
}

robustnessWeights <- function(r) {
    M <- median(abs(r))
    u <- abs(r) / (6 * M)
    ifelse(is.na(u) | u >= 1, 0, (1 - u^2)^2)
}

selectFitPoints <- function(x, delta) {
    m <- length(x)
    marks <- rep(TRUE, m)
    if (delta == 0) return(marks)
    last <- x[1]
    for (p in 2:(m - 1)) {
        if (x[p + 1] <= last + delta) {
            marks[p] <- FALSE
        } else {
            last <- x[p]
        }
    }
    marks
}

interpolateUnmarked <- function(v, x, marks) {
    fitted <- which(marks)
    for (a in seq_len(length(fitted) - 1)) {
        i <- fitted[a]
        k <- fitted[a + 1]
        if (k - i < 2) next
        for (j in (i + 1):(k - 1)) {
            v[j] <- if (x[i] != x[k]) v[i] + (x[j] - x[i]) * (v[k] - v[i]) / (x[k] - x[i])
                    else v[i] + (j - i) * (v[k] - v[i]) / (k - i + 1)
        }
    }
    v
}

loess <- function(x, y, d, k, R, delta) {
    m <- length(x)
    rw <- rep(1, m)
    marks <- selectFitPoints(x, delta)
    for (pass in 0:R) {
        fit <- rep(NA_real_, m)
        for (c in which(marks)) fit[c] <- localFit(x, y, rw, d, k, TRUE, c)
        fit <- interpolateUnmarked(fit, x, marks)
        if (pass == R || median(abs(y - fit)) == 0) break
        rw <- robustnessWeights(y - fit)
    }
    fit
}

robustPolynomial <- function(x, y, d, R) {
    rw <- rep(1, length(x))
    centre <- (min(x) + max(x)) / 2
    scale <- (max(x) - min(x)) / 2
    for (pass in 0:R) {
        b <- weightedPolynomial(x, y, rw, d, centre, scale)
        z <- (x - centre) / scale
        fit <- as.vector(if (d == 0) rep(b[1], length(x)) else cbind(1, outer(z, 1:d, `^`)) %*% b)
        if (pass == R || median(abs(y - fit)) == 0) break
        rw <- robustnessWeights(y - fit)
    }
    fit
}

delta100 <- (max(xs) - min(xs)) / 99
cases <- list(c(1, 15, 0, 0), c(1, 15, 3, 0), c(0, 15, 0, 0), c(2, 15, 0, 0), c(2, 15, 2, 0),
              c(1, 15, 0, 2.5), c(1, 15, 0, delta100), c(1, 15, 2, 2.5), c(1, 50, 0, 0),
              c(1, 1, 0, 0), c(1, 15, 0, 100))
for (p in cases) {
    fit <- loess(xs, ys, p[1], p[2], p[3], p[4])
    add(sprintf("loess_%d_%d_%d_%s", p[1], p[2], p[3], format(p[4], digits = 17)), unsort(fit))
}
for (p in list(c(1, 0), c(3, 0), c(1, 2), c(3, 2))) {
    add(sprintf("robust_poly_%d_%d", p[1], p[2]), unsort(robustPolynomial(xs, ys, p[1], p[2])))
}

# How far the transcription lies from lowess (printed, not written).
cat("lowess iter 0 vs transcription:",
    max(abs(out$value[out$case == "lowess_0"] - out$value[out$case == "loess_1_15_0_0"]) /
        abs(out$value[out$case == "lowess_0"])), "\n")
cat("lowess iter 3 vs transcription:",
    max(abs(out$value[out$case == "lowess_3"] - out$value[out$case == "loess_1_15_3_0"]) /
        abs(out$value[out$case == "lowess_3"])), "\n")
cat("lm_3 vs robust_poly_3_0:",
    max(abs(out$value[out$case == "lm_3"] - out$value[out$case == "robust_poly_3_0"])), "\n")

out$value <- sprintf("%.17g", out$value)
write.csv(out, "cars_fits.csv", row.names = FALSE, quote = FALSE)
