# lakehuron_reference.R: R's LakeHuron series and R's conditional least-squares ARMA fits of it.
# Made with R 4.2.2 (Debian r-base-core); rerun in this folder with
#   Rscript lakehuron_reference.R
# and then the gretl half, which reads the CSV written here:
#   gretlcli -b lakehuron_reference.inp
# Writes:
#   lakehuron.csv     LakeHuron: the annual level of Lake Huron in feet, 1875-1972 (98 values),
#                     columns YEAR and LEVEL
#   lakehuron_r.txt   for the two models of R's examples, ARMA(1,1) with a mean (arma11_) and
#                     AR(2) with a mean and the trend year - 1920 (ar2t_), both as regressions
#                     with ARMA errors (y - m(t) = u(t), u ARMA), fitted by conditional least
#                     squares: the first p observations condition the AR part and the MA part
#                     starts from zero innovations; the coefficients in the order
#                     mean [trend] ar... ma...:
#                       *_css_coef, *_css_se    arima(method = "CSS") (optim to reltol 1e-15;
#                                               standard errors from the Hessian of its
#                                               objective)
#                       *_css_ssr               the sum of squared residuals, sigma2 times the
#                                               observations used
#                       *_nls_coef, *_nls_se    the same residuals minimised by nls, whose
#                                               standard errors are s^2 (J'J)^-1 with
#                                               s^2 = SSR / (n - k)
#                       *_nls_ssr
#                     and the exact maximum likelihood of arima (method "ML") for comparison:
#                       *_ml_coef, *_ml_se, *_ml_sigma2, *_ml_logl
y <- as.numeric(LakeHuron)
year <- as.numeric(time(LakeHuron))
n <- length(y)
write.csv(data.frame(year = year, level = y), "lakehuron.csv", row.names = FALSE)

tight <- list(reltol = 1e-15, maxit = 1000)
trend <- year - 1920
css11 <- arima(LakeHuron, order = c(1, 0, 1), method = "CSS", optim.control = tight)
css2t <- arima(LakeHuron, order = c(2, 0, 0), xreg = trend, method = "CSS", optim.control = tight)
ml11 <- arima(LakeHuron, order = c(1, 0, 1))
ml2t <- arima(LakeHuron, order = c(2, 0, 0), xreg = trend)

# Conditional residuals: ARMA(1,1) from the second observation, innovations starting at zero.
arma11 <- function(mu, phi, theta) {
    u <- y - mu
    as.numeric(stats::filter(u[-1] - phi * u[-n], -theta, method = "recursive"))
}
# AR(2) with a trend from the third observation.
ar2t <- function(mu, b, phi1, phi2) {
    u <- y - mu - b * trend
    u[3:n] - phi1 * u[2:(n - 1)] - phi2 * u[1:(n - 2)]
}
c11 <- coef(css11)
nls11 <- nls(~ arma11(mu, phi, theta),
             start = list(mu = c11[[3]], phi = c11[[1]], theta = c11[[2]]),
             control = nls.control(tol = 1e-8))
c2t <- coef(css2t)
nls2t <- nls(~ ar2t(mu, b, phi1, phi2),
             start = list(mu = c2t[[3]], b = c2t[[4]], phi1 = c2t[[1]], phi2 = c2t[[2]]),
             control = nls.control(tol = 1e-8))

line <- function(name, values) cat(name, sprintf("%.12g", values), "\n")
order11 <- c(3, 1, 2)     # intercept ar1 ma1
order2t <- c(3, 4, 1, 2)  # intercept trend ar1 ar2
sink("lakehuron_r.txt")
cat("#", R.version.string, "on lakehuron.csv, made by lakehuron_reference.R\n")
for (m in list(list("arma11", css11, nls11, ml11, order11, 97),
               list("ar2t", css2t, nls2t, ml2t, order2t, 96))) {
    name <- m[[1]]; css <- m[[2]]; fit <- m[[3]]; ml <- m[[4]]; o <- m[[5]]; used <- m[[6]]
    line(paste0(name, "_css_coef"), coef(css)[o])
    line(paste0(name, "_css_se"), sqrt(diag(css$var.coef))[o])
    line(paste0(name, "_css_ssr"), css$sigma2 * used)
    line(paste0(name, "_nls_coef"), coef(fit))
    line(paste0(name, "_nls_se"), summary(fit)$coefficients[, 2])
    line(paste0(name, "_nls_ssr"), sum(resid(fit)^2))
    line(paste0(name, "_ml_coef"), coef(ml)[o])
    line(paste0(name, "_ml_se"), sqrt(diag(ml$var.coef))[o])
    line(paste0(name, "_ml_sigma2"), ml$sigma2)
    line(paste0(name, "_ml_logl"), ml$loglik)
}
sink()
