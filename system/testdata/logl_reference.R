# logl_reference.R: references for the likelihood object's tests.
# Made with R 4.2.2 (Debian) and python3-statsmodels 0.13.5 (Debian) for the data:
#   /usr/bin/python3 -c "import statsmodels.datasets.spector as s; \
#     s.load_pandas().data.to_csv('spector.csv', index=False)"
#   Rscript logl_reference.R
# Reads spector.csv (Spector and Mazzeo's 32 students: GPA, TUCE, PSI, GRADE) and norris.csv
# (NIST StRD Norris, y and x), writes logl_reference.csv: one line per figure, name,value.
# Probit: glm(binomial(link = "probit")) estimates and log likelihood; the outer-product (BHHH)
# standard errors from the per-observation scores at glm's estimates, computed here by hand.
# Poisson on the same data as a second likelihood: glm(poisson) of TUCE on GPA and PSI.
# Normal regression of Norris by least squares: the ML variance SSR/n and the log likelihood
# -n/2 (1 + log(2 pi) + log(SSR/n)); OPG errors of (b0, b1, sigma) from the scores.
options(digits = 17)
out <- list()
put <- function(name, value) out[[length(out) + 1]] <<- data.frame(name = name, value = value)

d <- read.csv("spector.csv")
X <- cbind(1, d$GPA, d$TUCE, d$PSI)
m <- glm(GRADE ~ GPA + TUCE + PSI, family = binomial(link = "probit"), data = d,
         control = glm.control(epsilon = 1e-14, maxit = 100))
b <- coef(m)
xb <- drop(X %*% b)
g <- ifelse(d$GRADE == 1, dnorm(xb) / pnorm(xb), -dnorm(xb) / pnorm(-xb))
S <- X * g
opg <- sqrt(diag(solve(crossprod(S))))
for (i in 1:4) put(sprintf("probit_coef%d", i), b[[i]])
put("probit_logl", as.numeric(logLik(m)))
for (i in 1:4) put(sprintf("probit_se_opg%d", i), opg[[i]])
for (i in 1:4) put(sprintf("probit_se_glm%d", i), sqrt(diag(vcov(m)))[[i]])
put("probit_n", nrow(d))

p <- glm(TUCE ~ GPA + PSI, family = poisson, data = d,
         control = glm.control(epsilon = 1e-14, maxit = 100))
bp <- coef(p)
Xp <- cbind(1, d$GPA, d$PSI)
mu <- drop(exp(Xp %*% bp))
Sp <- Xp * (d$TUCE - mu)
for (i in 1:3) put(sprintf("poisson_coef%d", i), bp[[i]])
put("poisson_logl", as.numeric(logLik(p)))
opgp <- sqrt(diag(solve(crossprod(Sp))))
for (i in 1:3) put(sprintf("poisson_se_opg%d", i), opgp[[i]])

nr <- read.csv("norris.csv")
l <- lm(y ~ x, data = nr)
n <- nrow(nr)
e <- residuals(l)
s2 <- sum(e^2) / n
put("norris_coef1", coef(l)[[1]])
put("norris_coef2", coef(l)[[2]])
put("norris_sigma2", s2)
put("norris_logl", -n / 2 * (1 + log(2 * pi) + log(s2)))
s <- sqrt(s2)
Sn <- cbind(e / s2, nr$x * e / s2, -1 / s + e^2 / s^3)
opgn <- sqrt(diag(solve(crossprod(Sn))))
for (i in 1:3) put(sprintf("norris_se_opg%d", i), opgn[[i]])

write.csv(do.call(rbind, out), "logl_reference.csv", row.names = FALSE)
