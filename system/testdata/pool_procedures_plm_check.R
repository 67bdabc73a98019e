# pool_procedures_plm_check.R: checks pool_procedures_reference.csv (made with statsmodels) against
# R's plm and base R on the same Grunfeld data: the within (fixed-effects) slopes and residuals,
# and the per-year mean and standard deviation of INV (tapply). Stops with an error when a figure
# differs by more than 1e-10 relative; prints the largest difference.
# Rerun from this folder: Rscript pool_procedures_plm_check.R
library(plm)
wide <- read.csv("grunfeld.csv")
firms <- 1:10
long <- do.call(rbind, lapply(firms, function(f) data.frame(
  firm = f, year = wide$year, inv = wide[[paste0("INVF", f)]],
  value = wide[[paste0("VALUEF", f)]], capital = wide[[paste0("CAPITALF", f)]])))
panel <- pdata.frame(long, index = c("firm", "year"))
within <- plm(inv ~ value + capital, data = panel, model = "within")
ref <- read.csv("pool_procedures_reference.csv")
refValue <- setNames(ref$value, ref$name)
peer <- c(within_value = unname(coef(within)["value"]),
          within_capital = unname(coef(within)["capital"]))
res <- residuals(within)
keys <- paste0("resid_F", long$firm, "_", long$year)
peer <- c(peer, setNames(as.numeric(res), keys))
means <- tapply(long$inv, long$year, mean)
sds <- tapply(long$inv, long$year, sd)
peer <- c(peer, setNames(as.numeric(means), paste0("inv_mean_", names(means))),
          setNames(as.numeric(sds), paste0("inv_sd_", names(sds))))
common <- intersect(names(peer), names(refValue))
scale <- pmax(abs(refValue[common]), 1)
worst <- max(abs(peer[common] - refValue[common]) / scale)
cat(sprintf("%d figures compared, largest relative difference %.3g\n", length(common), worst))
if (worst > 1e-10) stop("the reference differs from plm")
