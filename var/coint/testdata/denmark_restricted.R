# denmark_restricted.R: restricted cointegrating relations of the Danish money data (Johansen and
# Juselius 1990: LRM, LRY, IBO, IDE, one lagged difference, centred seasonal dummies, constant
# restricted to the relations, the program's case B), the peer figures of
# restricted_relations_test.cpp and tests/var/coint_restricted.
#
# Made with R 4.2.2 and urca 1.3.3 (Debian r-cran-urca). Rerun from this folder:
#     Rscript denmark_restricted.R
# It writes denmark_restricted.csv with the columns case,rank,source,quantity,index,value:
#   - source "urca", rank 1: blrtest (restrictions on beta: vec(beta) = H phi) and alrtest
#     (restrictions on alpha: alpha = A psi) on ca.jo(ecdet = "const", type = "eigen", K = 2,
#     spec = "longrun", season = 4): quantity "lr" (teststat), "df", "p" (pval), "beta" (V[, 1],
#     normalised on LRM) and "alpha" (W[, 1]).
#   - source "switching": the maximum of the restricted likelihood by this script's own
#     transcription of the switching algorithm (Boswijk and Doornik 2004, sections 4.3-4.4;
#     Johansen 1995, chapter 7): given alpha and Omega, vec(beta) by generalised least squares
#     under vec(beta) = H phi + h; given beta, vec(alpha') by generalised least squares under
#     vec(alpha') = G psi; Omega = S00 - alpha beta' S10 - S01 beta alpha' + alpha beta' S11 beta
#     alpha'; until the log likelihood changes by less than 1e-15 relative. S00, S11, S01 come
#     from ca.jo's residuals R0 and RK, divided by N = 53. Restrictions that speak of fewer
#     relations than the rank leave the others free. Quantities: "loglik" the restricted log
#     likelihood -N/2 (k (1 + ln 2 pi) + ln det Omega), "lr" = N (ln det Omega_restricted - ln det
#     Omega_unrestricted), "df" = (k + s - r) r minus the rank of the Jacobian of vec(beta alpha')
#     with respect to (phi, psi) at the maximum, "identified" 1 when that rank equals the number
#     of free parameters, and for identified rank-1 relations "beta" (normalised on LRM) and
#     "alpha".
# Cases: 1 "B(1,1)=1, B(1,2)=-1"; 2 "B(1,1)=1, B(1,2)=-1, B(1,3)+B(1,4)=0"; 3 "A(3,1)=0, A(4,1)=0";
# 4 "B(1,1)=1" (no binding restriction); 5 "B(1,1)=1, B(1,2)=-1, B(2,1)=0, B(2,3)=1, B(2,4)=0"
# (relation 2 named: ranks 2 and 3 only).
suppressMessages(library(urca))

here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                          value = TRUE))))
setwd(here)

data <- read.csv("denmark.csv")
series <- data[, c("LRM", "LRY", "IBO", "IDE")]
fit <- ca.jo(series, ecdet = "const", type = "eigen", K = 2, spec = "longrun", season = 4)
k <- 4
s <- 5
N <- nrow(fit@R0)
S00 <- crossprod(fit@R0) / N
S11 <- crossprod(fit@RK) / N
S01 <- crossprod(fit@R0, fit@RK) / N
S10 <- t(S01)

rows <- list()
put <- function(case, rank, source, quantity, values) {
  rows[[length(rows) + 1]] <<- data.frame(case = case, rank = rank, source = source,
                                          quantity = quantity, index = seq_along(values) - 1,
                                          value = sprintf("%.15g", values))
}

e <- function(i, n) { v <- numeric(n); v[i] <- 1; v }

# urca at rank 1.
H1 <- cbind(c(1, -1, 0, 0, 0), e(3, 5), e(4, 5), e(5, 5))
H2 <- cbind(c(1, -1, 0, 0, 0), c(0, 0, 1, -1, 0), e(5, 5))
A3 <- cbind(e(1, 4), e(2, 4))
for (item in list(list(1, blrtest(z = fit, H = H1, r = 1)),
                  list(2, blrtest(z = fit, H = H2, r = 1)),
                  list(3, alrtest(z = fit, A = A3, r = 1)))) {
  test <- item[[2]]
  put(item[[1]], 1, "urca", "lr", test@teststat)
  put(item[[1]], 1, "urca", "df", test@pval[2])
  put(item[[1]], 1, "urca", "p", test@pval[1])
  put(item[[1]], 1, "urca", "beta", test@V[, 1])
  put(item[[1]], 1, "urca", "alpha", test@W[, 1])
}

# The unrestricted rank-r fit: ln det Omega from the eigenvalues of S11^-1 S10 S00^-1 S01.
lambda <- fit@lambda
lnDetUnrestricted <- function(r) log(det(S00)) + sum(log(1 - lambda[seq_len(r)]))
logLik <- function(lnDet) -N / 2 * (k * (1 + log(2 * pi)) + lnDet)

omegaOf <- function(alpha, beta) {
  S00 - alpha %*% t(beta) %*% S10 - S01 %*% beta %*% t(alpha) +
    alpha %*% t(beta) %*% S11 %*% beta %*% t(alpha)
}

# A restriction set: the beta restrictions as rows of R vec(beta) = q over the s * r elements
# (relation-major), the alpha restrictions as rows of Ra vec(alpha') = 0 over the k * r elements
# (equation-major); H, h and G span their solutions.
freeForm <- function(R, q, n) {
  if (is.null(R) || nrow(R) == 0) return(list(H = diag(n), h = numeric(n)))
  h <- as.vector(MASS::ginv(R) %*% q)
  H <- MASS::Null(t(R))
  list(H = H, h = h)
}
betaElement <- function(relation, variable, r) (relation - 1) * s + variable
alphaElement <- function(equation, relation, r) (equation - 1) * r + relation

restrictionSet <- function(case, r) {
  Rb <- NULL; qb <- NULL; Ra <- NULL
  addB <- function(coefs, target) {
    row <- numeric(s * r)
    for (c in coefs) row[betaElement(c[1], c[2], r)] <- c[3]
    Rb <<- rbind(Rb, row); qb <<- c(qb, target)
  }
  addA <- function(equation, relation) {
    row <- numeric(k * r); row[alphaElement(equation, relation, r)] <- 1
    Ra <<- rbind(Ra, row)
  }
  if (case %in% c(1, 2, 4, 5)) addB(list(c(1, 1, 1)), 1)
  if (case %in% c(1, 2, 5)) addB(list(c(1, 2, 1)), -1)
  if (case == 2) addB(list(c(1, 3, 1), c(1, 4, 1)), 0)
  if (case == 3) { addA(3, 1); addA(4, 1) }
  if (case == 5) { addB(list(c(2, 1, 1)), 0); addB(list(c(2, 3, 1)), 1); addB(list(c(2, 4, 1)), 0) }
  b <- freeForm(Rb, qb, s * r)
  a <- freeForm(Ra, rep(0, if (is.null(Ra)) 0 else nrow(Ra)), k * r)
  list(H = b$H, h = b$h, G = a$H)
}

switching <- function(set, r) {
  H <- set$H; h <- set$h; G <- set$G
  # Start: the restricted beta nearest the space of the first r eigenvectors, where every
  # relation is orthogonal to S11 times the other eigenvectors (minimum-norm least squares);
  # when that leaves nothing (restrictions on alpha only), a beta step from the unrestricted
  # alpha and Omega.
  Vorg <- fit@Vorg
  W <- S11 %*% Vorg[, (r + 1):s, drop = FALSE]
  K <- t(kronecker(diag(r), W))
  phi <- MASS::ginv(K %*% H) %*% (-K %*% h)
  alpha0 <- S01 %*% Vorg[, seq_len(r), drop = FALSE]
  omega <- omegaOf(alpha0, Vorg[, seq_len(r), drop = FALSE])
  alphaStep <- function(beta, omega) {
    oi <- solve(omega)
    B <- t(beta) %*% S11 %*% beta
    Q <- t(G) %*% kronecker(oi, B) %*% G
    y <- t(G) %*% kronecker(oi, diag(r)) %*% as.vector(t(beta) %*% S10)
    psi <- solve(Q, y)
    t(matrix(G %*% psi, r, k))
  }
  betaStep <- function(alpha, omega) {
    oi <- solve(omega)
    A2 <- t(alpha) %*% oi %*% alpha
    K2 <- kronecker(A2, S11)
    Q <- t(H) %*% K2 %*% H
    y <- t(H) %*% (as.vector(S10 %*% oi %*% alpha) - K2 %*% h)
    phi <- solve(Q, y)
    matrix(H %*% phi + h, s, r)
  }
  beta <- if (max(abs(phi)) >= 2^-52) matrix(H %*% phi + h, s, r) else betaStep(alpha0, omega)
  # A relation left at zero by the start (a free one added to restricted ones) makes the first
  # alpha step singular: alpha then starts from small random numbers.
  alpha <- tryCatch(alphaStep(beta, omega), error = function(e) {
    set.seed(1)
    t(matrix(G %*% (0.01 * runif(ncol(G))), r, k))
  })
  omega <- omegaOf(alpha, beta)
  previous <- log(det(omega))
  for (iteration in 1:20000) {
    beta <- betaStep(alpha, omega)
    alpha <- alphaStep(beta, omega)
    omega <- omegaOf(alpha, beta)
    current <- log(det(omega))
    if (abs(current - previous) <= 1e-15 * abs(current)) break
    previous <- current
  }
  list(alpha = alpha, beta = beta, lnDet = log(det(omega)), iterations = iteration)
}

# The rank of d vec(beta alpha') / d (phi, psi) at the maximum.
jacobianRank <- function(set, beta, alpha, r) {
  J1 <- kronecker(alpha, diag(s)) %*% set$H
  J2 <- kronecker(diag(k), beta) %*% set$G
  J <- cbind(J1, J2)
  sv <- svd(J)$d
  sum(sv > max(dim(J)) * sv[1] * .Machine$double.eps)
}

for (case in 1:5) {
  ranks <- if (case == 5) 2:3 else 1:3
  for (r in ranks) {
    set <- restrictionSet(case, r)
    fitted <- switching(set, r)
    rank <- jacobianRank(set, fitted$beta, fitted$alpha, r)
    free <- ncol(set$H) + ncol(set$G)
    df <- (k + s - r) * r - rank
    lr <- N * (fitted$lnDet - lnDetUnrestricted(r))
    put(case, r, "switching", "loglik", logLik(fitted$lnDet))
    put(case, r, "switching", "lr", if (df >= 1) lr else NA)
    put(case, r, "switching", "df", df)
    put(case, r, "switching", "identified", as.numeric(rank == free))
    put(case, r, "switching", "iterations", fitted$iterations)
    if (r == 1 && rank == free) {
      put(case, r, "switching", "beta", fitted$beta[, 1] / fitted$beta[1, 1])
      put(case, r, "switching", "alpha", fitted$alpha[, 1] * fitted$beta[1, 1])
    }
  }
}

# Case 1 at rank 1 as a VEC shows it: the standard errors of the restricted relation and of alpha
# (Boswijk and Doornik 2004, section 4.4: the inverse information of phi and psi mapped through
# Hbeta and Halpha, divided by N - p with p = 8 regressors of an error-correction equation:
# the relation, four lagged differences, three dummies), as "beta_se" and "alpha_se" (source
# "switching"), and the relation series beta' (y(-1), 1) from 1974Q3 on as "relation".
set <- restrictionSet(1, 1)
fitted <- switching(set, 1)
omega <- omegaOf(fitted$alpha, fitted$beta)
oi <- solve(omega)
divisor <- N - 8
betaInformation <- kronecker(t(fitted$alpha) %*% oi %*% fitted$alpha, S11)
betaCov <- set$H %*% solve(t(set$H) %*% betaInformation %*% set$H) %*% t(set$H) / divisor
B <- t(fitted$beta) %*% S11 %*% fitted$beta
alphaCov <- set$G %*% solve(t(set$G) %*% kronecker(oi, B) %*% set$G) %*% t(set$G) / divisor
put(1, 1, "switching", "beta_se", sqrt(pmax(diag(betaCov), 0)))
put(1, 1, "switching", "alpha_se", sqrt(diag(alphaCov)))
levels <- cbind(as.matrix(series), 1)
relation <- levels[2:54, ] %*% fitted$beta
put(1, 1, "switching", "relation", as.vector(relation))

write.csv(do.call(rbind, rows), "denmark_restricted.csv", row.names = FALSE, quote = FALSE)
