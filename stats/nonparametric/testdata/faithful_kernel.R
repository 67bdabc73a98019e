# faithful_kernel.R: the kernel density and local polynomial fixtures of the Old Faithful
# eruptions, from R's density(), KernSmooth's bkde and locpoly, and lm.
#
# Made with R 4.2.2 and KernSmooth 2.23-20 (Debian). Rerun from this folder:
#     Rscript faithful_kernel.R
# It writes faithful.csv (R's faithful data: eruptions, waiting) and faithful_kernel.csv
# (case, row, grid, value), read by kernel_engine_test.cpp.
#
# Bandwidths. R's bw is the standard deviation of the kernel; the engine's h is the half-width
# of its support (the normal kernel's h is its standard deviation). So h = bw * a with
# a = sqrt(5) Epanechnikov, sqrt(3) uniform, sqrt(6) triangular, sqrt(7) biweight,
# 3 triweight, 1 normal and 1/sqrt(1 - 8/pi^2) for the cosinus kernel, which is R's
# "optcosine" (pi/4 cos(pi u/2)). bw is bw.nrd0 of the variable.
#
# Cases:
#   exact_<k>_<var>   the density at the engine's grid (101 points on [min - e, max + e],
#                     e = 2h for the normal kernel, h otherwise) from density() with n = 1000001
#                     (an FFT of 2^21 points), the engine's grid every 10000th point of R's.
#                     R 4.2.2 lays the kernel on a grid of step 2(up - lo)/(2N - 1) beside bins
#                     of step (up - lo)/(N - 1), which is the density of bandwidth bw/r times 1/r,
#                     r = (2N - 2)/(2N - 1) (R 4.4 corrects it, old.coords = FALSE); asking for
#                     bw * r and multiplying by r gives the density of bw (10 digits against the
#                     direct sum, 7 without). The engine's normal kernel stops at 3.5 h: its case
#                     is density() less the observations beyond 3.5 h (their dnorm terms).
#                     Triweight is not among density()'s kernels: bkde on a grid 2000 times finer.
#   binned_<k>_<var>  bkde(x, kernel, h, gridsize = 101, range.x = the engine's grid): the same
#                     linear binning and normalised weight table as the engine's binned density
#                     (box, epanech, biweight, triweight; bkde's normal table reaches 4 h, the
#                     engine's 3.5 h, so it is not compared).
#   lm_<k>_<d>        the local polynomial of degree d of eruptions on waiting at 101 grid points
#                     from 43 to 96, h = 8: the intercept of lm() of eruptions on the powers of
#                     (waiting - grid point) with the kernel weights (Epanechnikov e, biweight b).
#   locpoly_<d>       KernSmooth::locpoly, normal kernel, degree d, h = 1.72, 54 grid points
#                     43 .. 96: waiting takes whole minutes, so binning is exact, and at
#                     h = 1.72 times the grid step both weight tables stop at 6 steps (locpoly's at
#                     floor(4h), the engine's at floor(floor(7h)/2)).
#   bandwidth_<k>_<var>  the engine's automatic rule in R: 0.9 min(s, IQR/1.34) n^(-1/5) times the
#                     kernel's factor, s with divisor n, quartiles of quantile(type = 4) (p n
#                     interpolated); the factor is a * (R(K)/R(phi))^(1/5) from
#                     density(give.Rkern = TRUE) (the canonical bandwidth ratio).
#   nrd0_<var>, nrd_<var>  bw.nrd0 and bw.nrd, for comparison only.
library(KernSmooth)

write.csv(faithful, "faithful.csv", row.names = FALSE)

out <- data.frame(case = character(), row = integer(), grid = numeric(), value = numeric())
add <- function(case, grid, value) {
    out <<- rbind(out, data.frame(case = case, row = seq_along(grid) - 1L, grid = grid,
                                  value = value))
}

codes <- c("e", "u", "r", "b", "t", "n", "c")
scale <- c(e = sqrt(5), u = sqrt(3), r = sqrt(6), b = sqrt(7), t = 3, n = 1,
           c = 1 / sqrt(1 - 8 / pi^2))
rkernel <- c(e = "epanechnikov", u = "rectangular", r = "triangular", b = "biweight",
             n = "gaussian", c = "optcosine")
bkernel <- c(e = "epanech", u = "box", b = "biweight", t = "triweight")

engineGrid <- function(x, h, k) {
    e <- if (k == "n") 2 * h else h
    c(min(x) - e, max(x) + e)
}

exactDensity <- function(x, bw, k) {
    h <- bw * scale[[k]]
    range <- engineGrid(x, h, k)
    grid <- seq(range[1], range[2], length.out = 101)
    if (k == "t") {
        fine <- bkde(x, "triweight", bandwidth = h, gridsize = 200001L, range.x = range)
        return(list(grid = grid, value = fine$y[seq(1, 200001, by = 2000)]))
    }
    m <- 1000001
    N <- 2^ceiling(log2(m))
    r <- (2 * N - 2) / (2 * N - 1)
    d <- density(x, bw = bw * r, kernel = rkernel[[k]], n = m, from = range[1], to = range[2])
    value <- d$y[seq(1, m, by = 10000)] * r
    if (k == "n") {
        n <- length(x)
        tail <- sapply(grid, function(g) {
            u <- (g - x) / h
            sum(dnorm(u[abs(u) > 3.5])) / (n * h)
        })
        value <- value - tail
    }
    list(grid = grid, value = value)
}

for (var in c("eruptions", "waiting")) {
    x <- faithful[[var]]
    n <- length(x)
    bw <- bw.nrd0(x)
    for (k in codes) {
        d <- exactDensity(x, bw, k)
        add(paste0("exact_", k, "_", var), d$grid, d$value)
        if (k %in% names(bkernel)) {
            h <- bw * scale[[k]]
            b <- bkde(x, bkernel[[k]], bandwidth = h, gridsize = 101L,
                      range.x = engineGrid(x, h, k))
            add(paste0("binned_", k, "_", var), b$x, b$y)
        }
        # The engine's automatic rule and its kernel factor.
        s <- sqrt(var(x) * (n - 1) / n)
        q <- quantile(x, c(0.25, 0.75), type = 4, names = FALSE)
        rule <- 0.9 * min(s, (q[2] - q[1]) / 1.34) * n^(-0.2)
        # R(K) of the kernel scaled to standard deviation 1 (triweight: 350/429 over 3).
        rk <- if (k == "t") 350 / 429 / 3 else density(x, kernel = rkernel[[k]], give.Rkern = TRUE)
        factor <- scale[[k]] * (rk * 2 * sqrt(pi))^(1 / 5)
        add(paste0("bandwidth_", k, "_", var), factor, rule * factor)
    }
    add(paste0("nrd0_", var), 0, bw.nrd0(x))
    add(paste0("nrd_", var), 0, bw.nrd(x))
}

# Local polynomials of eruptions on waiting.
x <- faithful$waiting
y <- faithful$eruptions
grid <- seq(43, 96, length.out = 101)
weight <- list(e = function(u) ifelse(abs(u) <= 1, 0.75 * (1 - u^2), 0),
               b = function(u) ifelse(abs(u) <= 1, 0.9375 * (1 - u^2)^2, 0))
for (k in names(weight)) {
    for (d in 0:3) {
        fit <- sapply(grid, function(g) {
            w <- weight[[k]]((x - g) / 8)
            use <- w > 0
            z <- x[use] - g
            if (d == 0) coef(lm(y[use] ~ 1, weights = w[use]))[[1]]
            else coef(lm(y[use] ~ poly(z, d, raw = TRUE), weights = w[use]))[[1]]
        })
        add(paste0("lm_", k, "_", d), grid, fit)
    }
}
for (d in 0:3) {
    f <- locpoly(x, y, degree = d, kernel = "normal", bandwidth = 1.72, gridsize = 54L,
                 range.x = c(43, 96))
    add(paste0("locpoly_", d), f$x, f$y)
}

out$grid <- sprintf("%.17g", out$grid)
out$value <- sprintf("%.17g", out$value)
write.csv(out, "faithful_kernel.csv", row.names = FALSE, quote = FALSE)
