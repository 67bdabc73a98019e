# logl_gradients_reference.R: references for the likelihood object's derivative views.
# Made with R 4.2.2 (Debian): Rscript logl_gradients_reference.R (run in this folder).
# Reads spector.csv (Spector and Mazzeo's 32 students) and writes
#   logl_gradients_reference.csv: name,value for the probit written as a likelihood;
#   logl_gradients_scores.csv: the per-observation scores at glm's estimates (GRAD1..GRAD4).
# The probit's scores are analytic: lambda times each regressor, lambda = phi/Phi for grade 1
# and -phi/(1 - Phi) for grade 0. Sums, means and the Newton direction (sum g g')^-1 sum g at
# zero coefficients and at glm's estimates; the numeric derivatives of the contributions by
# central differences written out here (step 1e-10 at zero, |b| 1.49e-8 at the estimates,
# Richardson's h, h/2 as the object takes them) for the derivative check; the largest signed
# difference when the score of C(2) is given with its sign flipped (user - numeric = -2 g2);
# the sums at zero over the first 20 students; the sum of C(1)'s squared scores at the estimates.
options(digits = 17)
out <- list()
put <- function(name, value) out[[length(out) + 1]] <<- data.frame(name = name, value = value)

d <- read.csv("spector.csv")
X <- cbind(1, d$GPA, d$TUCE, d$PSI)
m <- glm(GRADE ~ GPA + TUCE + PSI, family = binomial(link = "probit"), data = d,
         control = glm.control(epsilon = 1e-14, maxit = 100))
bhat <- unname(coef(m))

contrib <- function(b) {
  xb <- drop(X %*% b)
  d$GRADE * log(pnorm(xb)) + (1 - d$GRADE) * log(1 - pnorm(xb))
}
scores <- function(b) {
  xb <- drop(X %*% b)
  lam <- ifelse(d$GRADE == 1, dnorm(xb) / pnorm(xb), -dnorm(xb) / pnorm(-xb))
  X * lam
}
numeric <- function(b, i, relative = 1.4901161193847656e-08, minimum = 1e-10) {
  h <- max(abs(b[i]) * relative, minimum)
  shifted <- function(s) { bb <- b; bb[i] <- bb[i] + s; contrib(bb) }
  g1 <- (shifted(h) - shifted(-h)) / (2 * h)
  g2 <- (shifted(h / 2) - shifted(-h / 2)) / h
  (4 * g2 - g1) / 3
}
summary_of <- function(prefix, b) {
  G <- scores(b)
  s <- colSums(G)
  dir <- solve(crossprod(G), s)
  for (i in 1:4) {
    put(sprintf("%s_sum%d", prefix, i), s[[i]])
    put(sprintf("%s_mean%d", prefix, i), s[[i]] / nrow(G))
    put(sprintf("%s_newton%d", prefix, i), dir[[i]])
    put(sprintf("%s_numsum%d", prefix, i), sum(numeric(b, i)))
  }
}
summary_of("zero", c(0, 0, 0, 0))
summary_of("est", bhat)
for (i in 1:4) put(sprintf("est_coef%d", i), bhat[[i]])
# C(2)'s score with its sign flipped: user - numeric, the largest in magnitude, with its sign.
g2 <- scores(bhat)[, 2]
dflip <- -g2 - numeric(bhat, 2)
put("flip_absolute2", dflip[which.max(abs(dflip))])
put("flip_percent2", 100 * max(abs(dflip / numeric(bhat, 2))))
put("est_sumsq1", sum(scores(bhat)[, 1]^2))
# At zero with steps of 1e-4 (@derivstep @all 1e-4 1e-4): the numeric sums, rounding-free to
# far more digits than the tables show.
for (i in 1:4) put(sprintf("zero_numsum_h4_%d", i), sum(numeric(c(0, 0, 0, 0), i, 1e-4, 1e-4)))
# At zero over the first 20 students only (a workfile sample of 1901 1920).
z20 <- colSums(scores(c(0, 0, 0, 0))[1:20, ])
for (i in 1:4) put(sprintf("zero20_sum%d", i), z20[[i]])
write.csv(do.call(rbind, out), "logl_gradients_reference.csv", row.names = FALSE)
S <- scores(bhat)
colnames(S) <- paste0("GRAD", 1:4)
write.csv(S, "logl_gradients_scores.csv", row.names = FALSE, quote = FALSE)
