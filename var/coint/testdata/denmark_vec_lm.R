# denmark_vec_lm.R: the two VEC tables of tests/var/coint_restricted (the Danish money data of
# Johansen and Juselius 1990: LRM, LRY, IBO, IDE, one lagged difference, centred seasonal dummies
# S1-S3, constant restricted to the relation), once with the relation free and once under
# "b(1,1)=1, b(1,2)=-1". Made with R 4.2.2 and urca 1.3.3 (Debian r-cran-urca). Rerun from this
# folder:
#     Rscript denmark_vec_lm.R
# The relation is urca's: ca.jo(ecdet = "const", type = "eigen", K = 2, spec = "longrun",
# season = 4) normalised on LRM (its V[, 1], as cajorls gives it) for the free VEC, blrtest's
# V[, 1] with H = (1, -1, 0, 0, 0)', e3, e4, e5 for the restricted one. Given the relation, each
# equation is R's lm of D(y) on the error-correction term beta' (y(-1), 1), the four lagged
# differences and S1-S3 (no intercept: the constant lives in the relation), 1974Q3-1987Q3
# (T = 53, p = 8 regressors); cajorls' rlm is the same regression for the free relation, and this
# script checks that. It writes denmark_vec_lm.csv with the columns model,quantity,row,col,value:
#   beta, beta_se       the relation (LRM LRY IBO IDE C) and its standard errors: the inverse
#                       information of the free elements, ((alpha' Omega^-1 alpha) x S11) on the
#                       space H of the restrictions (H = e2..e5 for the free relation), divided
#                       by T - p (Omega = e'e / T of the lm residuals, S11 from ca.jo's RK);
#                       H spans the free elements once LRM's coefficient is 1 (e3..e5 under the
#                       restrictions)
#   coef, se            lm's coefficients and standard errors (row: regressor, col: equation)
#   table               per equation (row): R-squared, adjusted R-squared, sum of squared
#                       residuals, S.E. of the regression, F = (TSS - SSR) / (p - 1) over
#                       SSR / (T - p), log likelihood -T/2 (1 + ln 2 pi + ln(SSR / T)), Akaike
#                       -2 l / T + 2 p / T, Schwarz -2 l / T + p ln T / T, mean and standard
#                       deviation of D(y)
#   system              det S with S = e'e / (T - p), the log likelihood -T/2 (k (1 + ln 2 pi) +
#                       ln det(e'e / T)), the same with S, Akaike and Schwarz criteria from the
#                       latter with P = p k + r k + r parameters
#   relation            beta' (y(-1), 1) from 1974Q3 (row)
# and, as model "test", the Johansen test of case B with the restriction text of the restricted
# VEC: "lambda" the eigenvalues, "trace" and "eigen" the statistics of ca.jo's type = "trace" and
# "eigen" for r = 0..3 (row), "cval_trace" and "cval_eigen" their 5% and 1% critical values (col;
# Osterwald-Lenum 1992 as urca keeps them), "loglik" the log likelihood by rank r = 1..3 (row
# r - 1): Johansen (1995, Theorem 6.1) -T/2 (k (1 + ln 2 pi) + ln det S00 + sum_{i <= r}
# ln(1 - lambda_i)) for the free ranks 2 and 3 (one relation restricted, the others free: nothing
# binds), that less blrtest's LR / 2 at rank 1; "lr", "df", "p" blrtest's statistic, degrees of
# freedom and probability at rank 1.
suppressMessages(library(urca))

here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                          value = TRUE))))
setwd(here)

data <- read.csv("denmark.csv")
y <- as.matrix(data[, c("LRM", "LRY", "IBO", "IDE")])
fit <- ca.jo(as.data.frame(y), ecdet = "const", type = "eigen", K = 2, spec = "longrun",
             season = 4)
k <- 4
n <- nrow(y)
rows <- 3:n
T <- length(rows)
p <- 8
S11 <- crossprod(fit@RK) / nrow(fit@RK)

e <- function(i, m) { v <- numeric(m); v[i] <- 1; v }
free <- list(beta = fit@V[, 1], H = cbind(e(2, 5), e(3, 5), e(4, 5), e(5, 5)))
H1 <- cbind(c(1, -1, 0, 0, 0), e(3, 5), e(4, 5), e(5, 5))
restricted <- list(beta = blrtest(z = fit, H = H1, r = 1)@V[, 1], H = H1[, 2:4])

out <- list()
put <- function(model, quantity, values) {
  values <- as.matrix(values)
  out[[length(out) + 1]] <<- data.frame(model = model, quantity = quantity,
                                        row = as.vector(row(values)) - 1,
                                        col = as.vector(col(values)) - 1,
                                        value = sprintf("%.15g", as.vector(values)))
}

for (model in c("free", "restricted")) {
  m <- get(model)
  beta <- m$beta / m$beta[1]
  ect <- cbind(y, 1)[rows - 1, ] %*% beta
  dy <- y[rows, ] - y[rows - 1, ]
  dlag <- y[rows - 1, ] - y[rows - 2, ]
  X <- cbind(ect, dlag, as.matrix(data[rows, c("SD1", "SD2", "SD3")]))
  coef <- matrix(0, p, k); se <- matrix(0, p, k); resid <- matrix(0, T, k); stats <- NULL
  for (j in 1:k) {
    r <- lm(dy[, j] ~ 0 + X)
    s <- summary(r)
    coef[, j] <- s$coefficients[, 1]
    se[, j] <- s$coefficients[, 2]
    resid[, j] <- residuals(r)
    ssr <- sum(resid[, j]^2)
    tss <- sum((dy[, j] - mean(dy[, j]))^2)
    ll <- -T / 2 * (1 + log(2 * pi) + log(ssr / T))
    stats <- rbind(stats, c(1 - ssr / tss, 1 - (ssr / (T - p)) / (tss / (T - 1)), ssr,
                            sqrt(ssr / (T - p)), (tss - ssr) / (p - 1) / (ssr / (T - p)), ll,
                            -2 * ll / T + 2 * p / T, -2 * ll / T + p * log(T) / T,
                            mean(dy[, j]), sd(dy[, j])))
  }
  if (model == "free") {
    # cajorls' own regression of the free relation: the same alpha.
    cr <- cajorls(fit, r = 1)
    stopifnot(max(abs(coef(cr$rlm)["ect1", ] - coef[1, ])) < 1e-8)
  }
  omega <- crossprod(resid) / T
  alpha <- matrix(coef[1, ], k, 1)
  information <- kronecker(t(alpha) %*% solve(omega) %*% alpha, S11)
  betaCov <- m$H %*% solve(t(m$H) %*% information %*% m$H) %*% t(m$H) / (T - p)
  S <- crossprod(resid) / (T - p)
  llml <- -T / 2 * (k * (1 + log(2 * pi)) + log(det(omega)))
  lls <- -T / 2 * (k * (1 + log(2 * pi)) + log(det(S)))
  P <- p * k + k + 1
  put(model, "beta", beta)
  put(model, "beta_se", sqrt(pmax(diag(betaCov), 0)))
  put(model, "coef", coef)
  put(model, "se", se)
  put(model, "table", stats)
  put(model, "system", t(c(det(S), llml, lls, -2 * lls / T + 2 * P / T,
                           -2 * lls / T + P * log(T) / T)))
  put(model, "relation", ect)
}
trace <- ca.jo(as.data.frame(y), ecdet = "const", type = "trace", K = 2, spec = "longrun",
               season = 4)
test <- blrtest(z = fit, H = H1, r = 1)
put("test", "lambda", fit@lambda[1:k])
put("test", "trace", rev(trace@teststat))
put("test", "eigen", rev(fit@teststat))
put("test", "cval_trace", trace@cval[k:1, 2:3])
put("test", "cval_eigen", fit@cval[k:1, 2:3])
S00 <- crossprod(fit@R0) / nrow(fit@R0)
ll <- sapply(1:3, function(r) -T / 2 * (k * (1 + log(2 * pi)) + log(det(S00)) +
                                          sum(log(1 - fit@lambda[1:r]))))
ll[1] <- ll[1] - test@teststat / 2
put("test", "loglik", ll)
put("test", "lr", test@teststat)
put("test", "df", test@pval[2])
put("test", "p", test@pval[1])
write.csv(do.call(rbind, out), "denmark_vec_lm.csv", row.names = FALSE, quote = FALSE)
