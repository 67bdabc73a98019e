# polynomial_lags_reference.R: the reference numbers of the polynomial distributed lag tests
# (equation/polynomial_lags_test.cpp and tests/equation/pdl_estimation.sh), written to
# polynomial_lags_reference.txt, one name and its numbers per line.
#
# Made with R 4.2.2 (Debian's r-base-core). Rerun from this folder:
#   Rscript polynomial_lags_reference.R
#
# Reads polynomial_lags_data.csv (drawn by linear_fixtures.py): 40 observations of x, z (NA at
# observation 21) and y.
#
# An Almon lag PDL(x, L, d, k) restricts the coefficients b_0 .. b_L of x, x(-1), .., x(-L) to a
# polynomial of degree d in the lag; k = 1 (near end) makes it vanish at lag -1, k = 2 (far end)
# at lag L + 1, k = 3 both. Two independent computations of the restricted fit:
# 1. The program's variables, by the basis its documentation states: the lag l sits at position
#    s = l + near - c (c = 0 with a near-end constraint, else L div 2); powers j run from near to
#    d - far; with u = L + 1 + near - c the weight of power j at s is
#    s^j - far * s^d * u^j / u^d; the variable of power j is sum_l weight(j, s(l)) x(t - l).
#    lm of y on C and these variables gives the coefficients and covariance the program
#    estimates (its parametrisation), and the lags, their standard errors, sums and the sums'
#    standard errors follow by the linear map from the polynomial coefficients to the lags
#    ("variable_*", "*_coefficients", "*_covariance", "*_lags", "*_pdl_array").
# 2. Textbook restricted least squares (Almon 1965; e.g. Greene, Econometric Analysis, sec. on
#    polynomial distributed lags): b = H a with H[l, j] = l^j, j = 0 .. d, in the plain lag,
#    the endpoint restrictions R a = 0 (sum_j a_j (-1)^j = 0, sum_j a_j (L + 1)^j = 0) removed by
#    a basis of R's null space, lm of y on C and the lag columns times H times that basis; its
#    lags, their covariance H N V N' H', sums and their standard errors must agree with 1. to
#    1e-10 (checked below): the lag distribution does not depend on the basis, so 2. checks 1.
data <- read.csv("polynomial_lags_data.csv", colClasses = "character", na.strings = character(0))
text <- data
for (name in names(data)) data[[name]] <- suppressWarnings(as.numeric(data[[name]]))
for (name in names(data))
    stopifnot(identical(ifelse(is.na(data[[name]]), "NA", sprintf("%.17g", data[[name]])), text[[name]]))
n <- nrow(data)

out <- "# polynomial_lags_reference.txt: written by polynomial_lags_reference.R; do not edit."
put <- function(name, values)
    out <<- c(out, paste(name, paste(ifelse(is.na(values), "NA", sprintf("%.17g", values)), collapse = " ")))
for (name in c("x", "z", "y")) put(paste0("data_", name), data[[name]])

lagged <- function(x, lags) sapply(0:lags, function(l) c(rep(NA, l), x[seq_len(n - l)]))

# 1. The program's basis: the weights of each power at each lag (rows lags, columns powers).
shape <- function(lags, degree, constraint) {
    near <- as.numeric(constraint %in% c(1, 3))
    far <- as.numeric(constraint >= 2)
    centre <- if (near == 1) 0 else lags %/% 2
    u <- lags + 1 + near - centre
    s <- 0:lags + near - centre
    powers <- near:(degree - far)
    sapply(powers, function(j) s^j - far * s^degree * u^j / u^degree)
}
almon <- function(x, lags, degree, constraint) lagged(x, lags) %*% shape(lags, degree, constraint)

shapes <- list(unconstrained = c(4, 2, 0), near = c(4, 2, 1), far = c(4, 2, 2), both = c(6, 3, 3))
for (name in names(shapes)) {
    v <- do.call(almon, c(list(data$x), as.list(shapes[[name]])))
    for (j in seq_len(ncol(v))) put(sprintf("variable_%s_%d", name, j - 1), v[, j])
}

# 2. Textbook restricted least squares in the plain lag: the columns of the lags times H N.
restricted <- function(x, lags, degree, constraint) {
    H <- outer(0:lags, 0:degree, `^`)
    R <- rbind(if (constraint %in% c(1, 3)) (-1)^(0:degree),
               if (constraint >= 2) (lags + 1)^(0:degree))
    N <- if (is.null(R)) diag(degree + 1) else {
        q <- qr(t(R))
        qr.Q(q, complete = TRUE)[, -(1:nrow(R)), drop = FALSE]
    }
    list(columns = lagged(x, lags) %*% H %*% N, map = H %*% N)
}

cases <- list(one = list(list("x", 4, 2, 0)), two = list(list("x", 4, 2, 1), list("z", 2, 2, 2)))
for (name in names(cases)) {
    terms <- cases[[name]]
    program <- do.call(cbind, lapply(terms, function(t) almon(data[[t[[1]]]], t[[2]], t[[3]], t[[4]])))
    fit <- lm(data$y ~ program)
    b <- coef(fit)
    V <- vcov(fit)
    put(paste0(name, "_observations"), nobs(fit))
    put(paste0(name, "_coefficients"), b)
    put(paste0(name, "_covariance"), V)
    textbook <- lapply(terms, function(t) restricted(data[[t[[1]]]], t[[2]], t[[3]], t[[4]]))
    check <- lm(data$y ~ do.call(cbind, lapply(textbook, `[[`, "columns")))
    stopifnot(nobs(check) == nobs(fit))
    lags <- numeric(0)
    array <- numeric(0)
    first <- 2
    cfirst <- 2
    for (i in seq_along(terms)) {
        t <- terms[[i]]
        W <- shape(t[[2]], t[[3]], t[[4]])
        idx <- first:(first + ncol(W) - 1)
        values <- drop(W %*% b[idx])
        cov <- W %*% V[idx, idx] %*% t(W)
        M <- textbook[[i]]$map
        cidx <- cfirst:(cfirst + ncol(M) - 1)
        stopifnot(all.equal(values, drop(M %*% coef(check)[cidx]), tolerance = 1e-10),
                  all.equal(cov, M %*% vcov(check)[cidx, cidx] %*% t(M), tolerance = 1e-10,
                            check.attributes = FALSE))
        lags <- c(lags, values)
        one <- rep(1, nrow(W))
        array <- c(array, sqrt(diag(cov)), sum(values), sqrt(drop(t(one) %*% cov %*% one)))
        first <- first + ncol(W)
        cfirst <- cfirst + ncol(M)
    }
    put(paste0(name, "_lags"), lags)
    put(paste0(name, "_pdl_array"), c(array, 0))
}
writeLines(out, "polynomial_lags_reference.txt")
