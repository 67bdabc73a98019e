# make_seasonal_reference.R: the series and the figures of the moving-average seasonal tests,
# from R's AirPassengers (monthly 1949-1960) and UKgas (quarterly 1960-1986).
#   Rscript seasonal/testdata/make_seasonal_reference.R
# writes seasonal/testdata/air.csv, ukgas.csv and seasonal_reference.txt. decompose()'s seasonal
# figure is centred by the arithmetic mean of the periods' means; the multiplicative indices of
# the program are scaled by their geometric mean instead, so the figure is rescaled here.
here <- "seasonal/testdata"
write.csv(data.frame(air = as.numeric(AirPassengers)), file.path(here, "air.csv"), row.names = FALSE)
write.csv(data.frame(gas = as.numeric(UKgas)), file.path(here, "ukgas.csv"), row.names = FALSE)
out <- file(file.path(here, "seasonal_reference.txt"), "w")
put <- function(name, values) writeLines(paste(name, paste(sprintf("%.17g", values), collapse = " ")), out)
geo <- function(f) f / exp(mean(log(f)))
m <- geo(decompose(AirPassengers, "multiplicative")$figure)
put("air_m_factors", m)
put("air_m_adjusted", as.numeric(AirPassengers) / rep(m, 12))
a <- decompose(AirPassengers, "additive")$figure
put("air_a_factors", a)
put("air_a_adjusted", as.numeric(AirPassengers) - rep(a, 12))
g <- geo(decompose(UKgas, "multiplicative")$figure)
put("ukgas_m_factors", g)
close(out)
